// SPDX-License-Identifier: MIT
#include "platform_sizes.h"

namespace board {

const Sizes& PlatformSizes() {
  // Large blocks: a real disk reads and writes them at about 20% less cost than 64 KB ones.
  // Only the channels in use get theirs, and a short file touches few of its pages. A gathered
  // write takes as many pieces as writev does (IOV_MAX).
  static constexpr Sizes kSizes{1024 * 1024, 1024, 1024 * 1024, PlainLineSearch::kWideSteps,
                                CopyStart::kFirstChange};
  return kSizes;
}

}  // namespace board
