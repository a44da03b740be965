// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

namespace board {

// Sizes that depend on the memory a platform has, chosen by each platform.
struct Sizes {
  size_t channel_buffer;  // bytes a file channel reads ahead and holds back of writes
  // The most pieces one gathered write takes (FileSystem::WriteGathered); 0 where a write of
  // bytes copied together is cheaper than one per piece.
  size_t write_pieces;
};

// The sizes of the platform the program runs on.
[[nodiscard]] const Sizes& PlatformSizes();

}  // namespace board
