// SPDX-License-Identifier: MIT
#include "files/wide_steps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace board {
namespace {

// What plain_stretches must answer, byte by byte.
size_t PlainStretchesByBytes(const std::string& text, int mark, size_t& returns) {
  size_t at = 0;
  for (; at + kPlainStretch < text.size(); at += kPlainStretch) {
    size_t stretch_returns = 0;
    for (size_t i = at; i < at + kPlainStretch; ++i) {
      const bool lone = text[i] == '\r' && text[i + 1] != '\n';
      if (lone || static_cast<unsigned char>(text[i]) == mark) return at;
      stretch_returns += text[i] == '\r';
    }
    returns += stretch_returns;
  }
  return at;
}

// The processor's build of the wide steps gives what the portable build gives, and both what
// a byte by byte look gives: plain stretches up to a lone CR or a mark, on either side of a
// stretch's end, and the same digest lanes.
TEST(WideStepsTest, EveryBuildGivesWhatTheBytesSay) {
  std::string lines;
  while (lines.size() < 40 * kPlainStretch) lines += "FILE0001.ZIP  1234  12-01-26  Text\r\n";
  struct Case {
    size_t at;
    char byte;
    int mark;
  };
  const std::vector<Case> cases = {
      {0, 'x', -1},     {0, '\r', -1},      {191, '\r', -1},      {192, '\r', -1},
      {1000, '\r', -1}, {1000, '\xF0', -1}, {1000, '\xF0', 0xF0}, {7679, '\xF0', 0xF0},
      {5000, '\n', -1}, {0, '\xF0', 0xF0},
  };
  const WideSteps& portable = PortableWideSteps();
  const WideSteps* chosen = PlatformWideSteps();
  ASSERT_NE(chosen, nullptr);
  for (const Case& c : cases) {
    std::string text = lines;
    text[c.at] = c.byte;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    size_t expected_returns = 0;
    const size_t expected = PlainStretchesByBytes(text, c.mark, expected_returns);
    for (const WideSteps* steps : {&portable, chosen}) {
      size_t returns = 0;
      EXPECT_EQ(steps->plain_stretches(bytes, text.size(), c.mark, returns), expected) << c.at;
      EXPECT_EQ(returns, expected_returns) << c.at;
    }
  }
  uint64_t sums[2][kDigestLanes] = {};
  uint64_t orders[2][kDigestLanes] = {};
  const size_t blocks = lines.size() / (8 * kDigestLanes);
  portable.digest_blocks(lines.data(), blocks, sums[0], orders[0]);
  chosen->digest_blocks(lines.data(), blocks, sums[1], orders[1]);
  for (size_t lane = 0; lane < kDigestLanes; ++lane) {
    EXPECT_EQ(sums[0][lane], sums[1][lane]);
    EXPECT_EQ(orders[0][lane], orders[1][lane]);
  }
}

// What lone_cr_lines must copy, line by line: every line up to the first that is not one.
LoneCrRun LoneCrLinesByLines(const std::string& text, int mark, std::string& copy) {
  LoneCrRun run;
  for (;;) {
    const size_t end = text.find('\r', run.read);
    if (end == std::string::npos || end + 1 == text.size() || text[end + 1] == '\n') return run;
    const std::string line = text.substr(run.read, end + 1 - run.read);
    if (mark >= 0 && line.find(static_cast<char>(mark)) != std::string::npos) return run;
    copy += line + "\n";
    run = {end + 1, copy.size(), run.lines + 1};
  }
}

// Each build copies the lone-CR lines byte for byte as a line by line look does, up to a CR
// LF, a mark or a lone CR on either side of a step's end; with too little room or text left,
// it stops early, at a line's end.
TEST(WideStepsTest, LoneCrLinesGoAsALineByLineLookSays) {
  std::string lines;
  for (int i = 0; lines.size() < 2000; ++i) lines += "FILE" + std::to_string(i) + ".ZIP  text\r";
  struct Case {
    size_t at;
    char byte;
    int mark;
  };
  const std::vector<Case> cases = {
      {0, 'x', -1},         {0, '\r', -1},      {7, '\r', 0xF0},    {31, '\r', -1},
      {32, '\r', -1},       {700, '\n', -1},    {701, '\n', -1},    {1000, '\xF0', -1},
      {1000, '\xF0', 0xF0}, {63, '\xF0', 0xF0}, {1900, '\n', 0xF0},
  };
  const WideSteps* chosen = PlatformWideSteps();
  ASSERT_NE(chosen, nullptr);
  for (const Case& c : cases) {
    std::string text = lines;
    // An LF goes after the next CR, which then ends a CR LF line.
    text[c.byte == '\n' ? text.find('\r', c.at) + 1 : c.at] = c.byte;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::string expected;
    const LoneCrRun by_lines = LoneCrLinesByLines(text, c.mark, expected);
    // Ample room, and so little that a few lines fill it.
    for (const size_t room : {text.size() * 2, size_t{100}}) {
      for (const WideSteps* steps : {&PortableWideSteps(), chosen}) {
        std::string out(room, '\0');
        const LoneCrRun run = steps->lone_cr_lines(bytes, text.size(), c.mark, out.data(), room);
        ASSERT_LE(run.written, room) << c.at;
        EXPECT_EQ(out.substr(0, run.written), expected.substr(0, run.written)) << c.at;
        EXPECT_EQ(run.read + run.lines, run.written) << c.at;
        EXPECT_TRUE(run.read == 0 || text[run.read - 1] == '\r') << c.at;
        // A step needs its bytes of text and room, a line more at most.
        if (by_lines.read + 40 < text.size() && by_lines.written + 60 < room) {
          EXPECT_EQ(run.read, by_lines.read) << c.at;
          EXPECT_EQ(run.lines, by_lines.lines) << c.at;
        } else {
          EXPECT_LE(run.lines, by_lines.lines) << c.at;
          EXPECT_GT(run.written + 60, std::min(by_lines.written, room)) << c.at;
        }
      }
    }
  }
}

}  // namespace
}  // namespace board
