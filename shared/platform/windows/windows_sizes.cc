// SPDX-License-Identifier: MIT
#include "platform_sizes.h"

namespace board {

const Sizes& PlatformSizes() {
  static constexpr Sizes kSizes{64 * 1024, 0, 64 * 1024, PlainLineSearch::kWideSteps};
  return kSizes;
}

}  // namespace board
