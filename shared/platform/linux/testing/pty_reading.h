// SPDX-License-Identifier: MIT
#pragma once

#include <errno.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace board {

// Reads a pseudo-terminal's master side until `wanted` shows, or the child's side closes
// (EIO); returns everything read.
inline std::string ReadUntil(int master, std::string_view wanted) {
  std::string output;
  char buffer[4096];
  while (output.find(wanted) == std::string::npos) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    output.append(buffer, static_cast<size_t>(n));
  }
  return output;
}

}  // namespace board
