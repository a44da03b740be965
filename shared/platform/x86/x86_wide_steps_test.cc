// SPDX-License-Identifier: MIT
#include "x86_wide_steps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace board {
namespace {

// The SSE2 build, never chosen on a processor with AVX2, answers what the portable build
// answers (whose answers the wide steps' own tests check byte by byte): plain stretches up to
// a lone CR or a mark, the digest lanes, and the lone-CR lines copied.
TEST(X86WideStepsTest, TheSse2BuildGivesWhatThePortableBuildGives) {
  const WideSteps* sse2 = Sse2WideSteps();
  if (sse2 == nullptr) GTEST_SKIP() << "the build's own baseline has SSE2";
  const WideSteps& portable = PortableWideSteps();
  std::string crlf;
  while (crlf.size() < 40 * kPlainStretch) crlf += "FILE0001.ZIP  1234  12-01-26  Text\r\n";
  std::string lone_cr;
  for (int i = 0; lone_cr.size() < 2000; ++i) lone_cr += "FILE" + std::to_string(i) + ".ZIP x\r";
  struct Case {
    const std::string* text;
    size_t at;
    char byte;
    int mark;
  };
  const std::vector<Case> cases = {
      {&crlf, 0, 'x', -1},         {&crlf, 191, '\r', -1},         {&crlf, 1000, '\xF0', 0xF0},
      {&crlf, 7679, '\xF0', 0xF0}, {&lone_cr, 0, 'x', -1},         {&lone_cr, 31, '\r', -1},
      {&lone_cr, 700, '\n', -1},   {&lone_cr, 1000, '\xF0', 0xF0},
  };
  for (const Case& c : cases) {
    std::string text = *c.text;
    text[c.at] = c.byte;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    size_t returns[2] = {};
    EXPECT_EQ(sse2->plain_stretches(bytes, text.size(), c.mark, returns[0]),
              portable.plain_stretches(bytes, text.size(), c.mark, returns[1]))
        << c.at;
    EXPECT_EQ(returns[0], returns[1]) << c.at;
    std::string out[2] = {std::string(text.size() * 2, '\0'), std::string(text.size() * 2, '\0')};
    const LoneCrRun runs[2] = {
        sse2->lone_cr_lines(bytes, text.size(), c.mark, out[0].data(), out[0].size()),
        portable.lone_cr_lines(bytes, text.size(), c.mark, out[1].data(), out[1].size())};
    EXPECT_EQ(runs[0].read, runs[1].read) << c.at;
    EXPECT_EQ(runs[0].lines, runs[1].lines) << c.at;
    ASSERT_EQ(runs[0].written, runs[1].written) << c.at;
    EXPECT_EQ(out[0].substr(0, runs[0].written), out[1].substr(0, runs[1].written)) << c.at;
  }
  uint64_t sums[2][kDigestLanes] = {};
  uint64_t orders[2][kDigestLanes] = {};
  const size_t blocks = crlf.size() / (8 * kDigestLanes);
  sse2->digest_blocks(crlf.data(), blocks, sums[0], orders[0]);
  portable.digest_blocks(crlf.data(), blocks, sums[1], orders[1]);
  for (size_t lane = 0; lane < kDigestLanes; ++lane) {
    EXPECT_EQ(sums[0][lane], sums[1][lane]);
    EXPECT_EQ(orders[0][lane], orders[1][lane]);
  }
}

}  // namespace
}  // namespace board
