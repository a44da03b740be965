// SPDX-License-Identifier: MIT
#include "files/platform_sizes.h"
#include "files/wide_steps.h"

namespace board {

// One 64 KB segment holds constants, data, heap and stack: the two open channels read and
// write in blocks of 16 KB (a DOS call a block, which costs far more than its bytes), and a
// line is held in pieces of 1 KB, so that the lines a program has in hand stay small. Plain
// lines are found by their CRs, one string instruction a line. A scanned list's names share
// the heap with those blocks: up to 200 DOS file names (8 characters, a dot and 3 more),
// 3.4 KB beside the 38 KB the cleaner takes on a listing longer than its blocks, of 43.8 KB.
const Sizes& PlatformSizes() {
  static constexpr Sizes kSizes{
      16 * 1024, 0, 1024, PlainLineSearch::kLineByLine, CopyStart::kFirstLine, 200, 12};
  return kSizes;
}

// Lines are gone through one by one here: no wide steps, and none of their code.
const WideSteps* PlatformWideSteps() { return nullptr; }

bool PlatformWritesLogLines() { return false; }

}  // namespace board
