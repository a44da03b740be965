// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace board {

// Bytes that differ from one block to the next and within each, so that a block read from the
// wrong place shows.
inline std::string ReadAheadPattern(size_t size, char first = 'a') {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>(static_cast<size_t>(first) + (i * 7 + i / 4096) % 26);
  }
  return bytes;
}

// Reads one after another of a file of four blocks and a bit, for a read-ahead of `block`
// bytes: the size of each read, or, where negative, a move of the position back that far
// (a read-ahead given back).
inline std::vector<std::vector<long>> ReadAheadCases(size_t block) {
  const auto b = static_cast<long>(block);
  return {
      {b, b, b, b, b, b},
      // As the channels read: a whole block, then a block less what was kept of the last.
      {b, b - 100, b - 3000, b - 1, b, b},
      {b, 2 * b, b / 2 + b, 3 * b},
      {b, 100, b, 4096, b, b},
      {b, -500, b, -b, b, b, b},
  };
}

}  // namespace board
