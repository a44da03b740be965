// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

namespace board {

// Sizes that depend on the memory a platform has, chosen by each platform.
struct Sizes {
  size_t channel_buffer;  // bytes a file channel reads ahead and holds back of writes
  size_t line_piece;      // the most of a line a program holds at once, up to the buffer
};

// The sizes of the platform the program runs on.
[[nodiscard]] const Sizes& PlatformSizes();

}  // namespace board
