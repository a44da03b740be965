// SPDX-License-Identifier: MIT
#include "files/platform_sizes.h"

#ifndef __SSE2__
#include "x86_processor.h"
#endif

namespace board {

namespace {

// The plain-line count in wide steps where they are wide enough: always on x86-64 (SSE2 at
// least), on x86 where the processor has AVX2. With SSE2 only, the 32-bit build's wide steps
// (built for SSE2 as well, for the digest) count fewer lines a second than a search a line
// (16 bytes a step with SSE2, byte_search.cc) does.
PlainLineSearch ChosenSearch() {
#ifdef __SSE2__
  return PlainLineSearch::kWideSteps;
#else
  return WidestVectorUnit() == VectorUnit::kAvx2 ? PlainLineSearch::kWideSteps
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
