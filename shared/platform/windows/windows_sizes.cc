// SPDX-License-Identifier: MIT
#include "platform_sizes.h"

namespace board {

// The wide steps are vector steps where the compiler has SSE2 (x86-64); the 32-bit build runs on
// processors without it, where they are a byte loop and a search a line, 16 bytes a step
// (byte_search.cc), is faster.
#ifdef __SSE2__
constexpr PlainLineSearch kPlainLineSearch = PlainLineSearch::kWideSteps;
#else
constexpr PlainLineSearch kPlainLineSearch = PlainLineSearch::kLineByLine;
#endif

const Sizes& PlatformSizes() {
  static constexpr Sizes kSizes{1024 * 1024, 0, 1024 * 1024, kPlainLineSearch};
  return kSizes;
}

}  // namespace board
