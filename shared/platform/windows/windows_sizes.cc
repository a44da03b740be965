// SPDX-License-Identifier: MIT
#include "platform_sizes.h"

namespace board {

const Sizes& PlatformSizes() {
  static constexpr Sizes kSizes{64 * 1024, 64 * 1024};
  return kSizes;
}

}  // namespace board
