// SPDX-License-Identifier: MIT
#include "platform_sizes.h"

namespace board {

// The tiny model holds code, data, heap and stack in 64 KB: a channel's buffer of 1 KB.
const Sizes& PlatformSizes() {
  static constexpr Sizes kSizes{1024, 0};
  return kSizes;
}

}  // namespace board
