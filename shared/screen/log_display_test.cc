// SPDX-License-Identifier: MIT
#include "screen/log_display.h"

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "model_display.h"
#include "screen/text_screen.h"

namespace board {
namespace {

// Joins all bytes written and counts the calls, so a test can tell one write from several, and no
// write from an empty one.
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
  // The body runs after all members are built, so the display exists by the time the screen is
  // given its address.
  LogDisplayTest() { screen_.SetTeletypeListener(&display_); }
  void Teletype(std::string_view text) {
    // The cast keeps bytes from 80h up, such as CDh, from turning negative.
    for (char c : text) screen_.Teletype(static_cast<uint8_t>(c), 0x0E);
    display_.Changed(screen_);
  }

  // The sink is declared before the display that refers to it, so it is built first and destroyed
  // last.
  RecordingSink sink_;
  TextScreen screen_;
  LogDisplay display_{sink_};
};

TEST_F(LogDisplayTest, WritesNothingUntilTheEndThenTheNonBlankRows) {
  Teletype("\r\n");
  Teletype("   Moktap version 1.0   \r\n");
  Teletype("\r\n\r\n");
  // The length of 20 counts the two 00h bytes before the line end, which a plain literal would be
  // cut at; they show as blanks and must be trimmed like spaces.
  Teletype(std::string_view("Graphics \x01\xCD\xB3 end\x00\x00\r\n", 20));
  display_.Flush(screen_);
  EXPECT_EQ(sink_.writes, 0);

  display_.Finish(screen_);
  // Leading blanks stay, trailing ones go, and the empty rows between the two lines leave nothing.
  EXPECT_EQ(sink_.text, "   Moktap version 1.0\nGraphics ☺═│ end\n");
  EXPECT_EQ(sink_.writes, 1);

  display_.Finish(screen_);
  EXPECT_EQ(sink_.writes, 1);
}

TEST_F(LogDisplayTest, ShowsTheAnchoredScreenAsItIs) {
  screen_.Clear(0x1F);
  // Rows and columns count from zero here: the word fills columns 75-78 of the bottom row, so 75
  // blanks come before it and the blank in column 79 is trimmed.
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
  // With log lines kept, Finish returns before it reads the screen, so the banner typed above must
  // not appear.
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
  // A second display on the same sink. The screen still reports to the fixture's display, which
  // does not matter, as Finish reads the cells from the screen it is given.
  LogDisplay display(sink_, ascii);
  // The corners C9h and BBh become +, CDh becomes -, F0h becomes = and 82h becomes a plain e.
  screen_.WriteCells(0, 0, "\xC9\xCD\xBB \xF0 caf\x82", 0x07);
  display.Finish(screen_);
  EXPECT_EQ(sink_.text, "+-+ = cafe\n");
}

TEST_F(LogDisplayTest, ABlankScreenWritesNothing) {
  // No row has text, so the sink must not be called at all, not even with an empty string.
  display_.Finish(screen_);
  EXPECT_EQ(sink_.writes, 0);
}

// A screen shown while standard error goes to a log: the shown display gets everything, the
// log the run's lines once, after the screen's last frame.
TEST(ScreenAndLogDisplayTest, TheScreenIsShownAndTheLinesWrittenOnceAtTheEnd) {
  auto shown = std::make_unique<ModelDisplay>();
  // The references are taken before the moves below empty the pointers; they stay valid as long as
  // the display that then owns both objects.
  ModelDisplay& model = *shown;
  auto sink = std::make_unique<RecordingSink>();
  RecordingSink& log = *sink;
  ScreenAndLogDisplay display(std::move(shown), std::move(sink));
  TextScreen screen;
  display.Changed(screen);
  display.Log("zendup: DIR15: 1 warning removed in 4 lines");
  display.Log("zendup: DIR16: no warning stamps found in 3 lines");
  EXPECT_EQ(log.writes, 0);
  display.Finish(screen);
  display.Finish(screen);
  EXPECT_EQ(model.finishes, 1);
  // The lines reach the shown display as well as the log.
  EXPECT_EQ(model.log_lines.size(), 2u);
  EXPECT_EQ(log.writes, 1);
  EXPECT_EQ(log.text,
            "zendup: DIR15: 1 warning removed in 4 lines\n"
            "zendup: DIR16: no warning stamps found in 3 lines\n");
}

}  // namespace
}  // namespace board
