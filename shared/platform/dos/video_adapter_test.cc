// SPDX-License-Identifier: MIT
#include "video_adapter.h"

#include <gtest/gtest.h>

namespace board::dos {
namespace {

// Runs ChooseAdapter on made-up answers, so no video hardware is needed.
TEST(VideoAdapterTest, ChoosesTheSegmentAndTheRetraceWait) {
  struct Case {
    const char* adapter;
    AdapterAnswers answers;
    uint16_t segment;
    RetraceWait retrace;
  };
  // The port byte is tested first: with B4h a VGA that answers still gets B000h. Any other byte,
  // even 0, means B800h, and there one answered call is enough to drop the wait.
  const Case cases[] = {
      {"MDA or Hercules", {0xB4, false, false}, 0xB000, RetraceWait::kNone},
      {"VGA in a mono mode", {0xB4, true, false}, 0xB000, RetraceWait::kNone},
      {"plain CGA", {0xD4, false, false}, 0xB800, RetraceWait::kCgaRetrace},
      {"EGA", {0xD4, false, true}, 0xB800, RetraceWait::kNone},
      {"VGA or MCGA", {0xD4, true, false}, 0xB800, RetraceWait::kNone},
      {"VGA answering both", {0xD4, true, true}, 0xB800, RetraceWait::kNone},
      {"an odd port byte is colour", {0x00, false, false}, 0xB800, RetraceWait::kCgaRetrace},
  };
  // The adapter's name is added to a failed check, which otherwise would not tell the row.
  for (const Case& c : cases) {
    const VideoAdapter adapter = ChooseAdapter(c.answers);
    EXPECT_EQ(adapter.segment, c.segment) << c.adapter;
    EXPECT_EQ(adapter.retrace, c.retrace) << c.adapter;
  }
}

}  // namespace
}  // namespace board::dos
