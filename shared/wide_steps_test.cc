// SPDX-License-Identifier: MIT
#include "wide_steps.h"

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

}  // namespace
}  // namespace board
