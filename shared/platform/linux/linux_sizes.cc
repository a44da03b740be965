// SPDX-License-Identifier: MIT
#include "files/platform_sizes.h"

namespace board {

const Sizes& PlatformSizes() {
  // Large blocks: a real disk reads and writes them at about 20% less cost than 64 KB ones.
  // Only the channels in use get theirs, and a short file touches few of its pages. A gathered
  // write takes as many pieces as writev does (IOV_MAX). A scanned list of a million names of
  // up to NAME_MAX bytes stays within 260 MB, one of common upload names within 20 MB.
  static constexpr Sizes kSizes{
      1024 * 1024, 1024, 1024 * 1024, PlainLineSearch::kWideSteps, CopyStart::kFirstChange,
      1000 * 1000, 255};
  return kSizes;
}

bool PlatformWritesLogLines() { return true; }

}  // namespace board
