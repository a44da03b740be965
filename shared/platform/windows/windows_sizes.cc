// SPDX-License-Identifier: MIT
#include "platform_sizes.h"

namespace board {

namespace {

// The wide steps where they are vector steps: always on x86-64 (SSE2 at least), on x86 where
// the processor has AVX2, for which they are built a second time. The 32-bit build's own
// baseline has no vectors, so its wide steps are a byte loop there, and a search a line
// (16 bytes a step with SSE2, byte_search.cc) is faster.
PlainLineSearch ChosenSearch() {
#ifdef __SSE2__
  return PlainLineSearch::kWideSteps;
#else
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? PlainLineSearch::kWideSteps
                                        : PlainLineSearch::kLineByLine;
#endif
}

}  // namespace

const Sizes& PlatformSizes() {
  static const Sizes kSizes{1024 * 1024, 0,  1024 * 1024, ChosenSearch(), CopyStart::kFirstChange,
                            1000 * 1000, 255};
  return kSizes;
}

bool PlatformWritesLogLines() { return true; }

}  // namespace board
