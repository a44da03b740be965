// SPDX-License-Identifier: MIT
#include "log_display.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "text_screen.h"

namespace board {
namespace {

// Stands in for the log's output: it gathers the text and counts the calls, so a test can tell one
// write from several that add up to the same text.
class RecordingSink : public ByteSink {
 public:
  void Write(std::string_view bytes) override {
    text += bytes;
    ++writes;
  }
  std::string text;
  int writes = 0;
};

class LogDisplayTest : public ::testing::Test {
 protected:
  LogDisplayTest() { screen_.SetTeletypeListener(&display_); }
  // Reports the change once for each text, after its last character, not once per character.
  void Teletype(std::string_view text) {
    for (char c : text) screen_.Teletype(static_cast<uint8_t>(c), 0x0E);
    display_.Changed(screen_);
  }

  RecordingSink sink_;
  TextScreen screen_;
  LogDisplay display_{sink_};
};

TEST_F(LogDisplayTest, WritesNothingUntilTheEndThenTheNonBlankRows) {
  Teletype("\r\n");
  Teletype("   Moktap version 1.0   \r\n");
  Teletype("\r\n\r\n");
  // The length is explicit because a plain literal would end at the first NUL: 9 + 3 + 4 + 2 + 2 =
  // 20 bytes. The two NULs show as blanks and are trimmed.
  Teletype(std::string_view("Graphics \x01\xCD\xB3 end\x00\x00\r\n", 20));
  display_.Flush(screen_);
  EXPECT_EQ(sink_.writes, 0);

  display_.Finish(screen_);
  EXPECT_EQ(sink_.text, "   Moktap version 1.0\nGraphics ☺═│ end\n");
  EXPECT_EQ(sink_.writes, 1);

  // A second finish must add nothing, so the count stays at 1.
  display_.Finish(screen_);
  EXPECT_EQ(sink_.writes, 1);
}

TEST_F(LogDisplayTest, ShowsTheAnchoredScreenAsItIs) {
  screen_.Clear(0x1F);
  // "last" fills columns 75 to 78 of row 24. The expected text keeps the 75 leading blanks, drops
  // the one after it and skips the blank rows between.
  screen_.WriteCells(24, 75, "last", 0x1F);
  screen_.WriteCells(0, 0, std::string(80, '*'), 0x1F);
  display_.Finish(screen_);
  EXPECT_EQ(sink_.text, std::string(80, '*') + "\n" + std::string(75, ' ') + "last\n");
}

TEST_F(LogDisplayTest, TheRunsLogLinesTakeThePlaceOfTheScreenInTheirOrder) {
  Teletype("   Zendup version 1.0   \r\n");
  display_.Log("zendup: /srv/gen/DIR1: no warning stamps found in 3 lines");
  display_.Log("zendup: /srv/gen/DIR1.BAK: zendup's own backup, left alone");
  EXPECT_EQ(sink_.writes, 0);
  display_.Finish(screen_);
  EXPECT_EQ(sink_.text,
            "zendup: /srv/gen/DIR1: no warning stamps found in 3 lines\n"
            "zendup: /srv/gen/DIR1.BAK: zendup's own backup, left alone\n");
  EXPECT_EQ(sink_.writes, 1);
}

TEST_F(LogDisplayTest, AScreenWithoutALogLineIsWrittenInTheGlyphEncoding) {
  const GlyphEncoding ascii([](char32_t code_point) -> std::optional<std::string> {
    if (code_point > 0x7F) return std::nullopt;
    return std::string(1, static_cast<char>(code_point));
  });
  LogDisplay display(sink_, ascii);
  // The encoder refuses everything above 7Fh, so the box corners, the double line, the identity
  // sign and the accented e must each come out as an ASCII substitute.
  screen_.WriteCells(0, 0, "\xC9\xCD\xBB \xF0 caf\x82", 0x07);
  display.Finish(screen_);
  EXPECT_EQ(sink_.text, "+-+ = cafe\n");
}

TEST_F(LogDisplayTest, ABlankScreenWritesNothing) {
  display_.Finish(screen_);
  EXPECT_EQ(sink_.writes, 0);
}

}  // namespace
}  // namespace board
