// SPDX-License-Identifier: MIT
#include "platform_sizes.h"

namespace board {

const Sizes& PlatformSizes() {
  // Large blocks: a real disk reads and writes them at about 20% less cost than 64 KB ones.
  // Only the channels in use get theirs, and a short file touches few of its pages.
  static constexpr Sizes kSizes{1024 * 1024, 1024 * 1024};
  return kSizes;
}

}  // namespace board
