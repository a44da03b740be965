// SPDX-License-Identifier: MIT
#include "platform_sizes.h"

namespace board {

const Sizes& PlatformSizes() {
  static constexpr Sizes kSizes{
      1024 * 1024, 0,  1024 * 1024, PlainLineSearch::kWideSteps, CopyStart::kFirstChange,
      1000 * 1000, 255};
  return kSizes;
}

bool PlatformWritesLogLines() { return true; }

}  // namespace board
