// SPDX-License-Identifier: MIT
#include "platform_sizes.h"

namespace board {

// One 64 KB segment holds constants, data, heap and stack: the two open channels read and
// write in blocks of 16 KB (a DOS call a block, which costs far more than its bytes), and a
// line is held in pieces of 1 KB, so that the lines a program has in hand stay small. Plain
// lines are found by their CRs, one string instruction a line. A scanned list's names share
// the heap with those blocks: up to 200 DOS file names (8 characters, a dot and 3 more).
const Sizes& PlatformSizes() {
  static constexpr Sizes kSizes{16 * 1024, 0, 1024, PlainLineSearch::kLineByLine, 200, 12};
  return kSizes;
}

bool PlatformWritesLogLines() { return false; }

}  // namespace board
