// SPDX-License-Identifier: MIT
#pragma once

// What DOS hands a program in its program segment prefix: the command tail and the
// environment block.
#include <cstddef>
#include <cstdint>

namespace board::dos {

// Copies the command tail (the bytes after the program's name, at most 127, without the
// closing CR) into `out`, truncated to `capacity`; the number of bytes copied.
size_t ReadCommandTail(char* out, size_t capacity);

// The segment of the environment block (PSP word 2Ch).
[[nodiscard]] uint16_t EnvironmentSegment();

// Copies the value of the environment variable `name` (exact case, as SET stores it) into
// `out`, truncated to `capacity`; its full length, or -1 when it is not set.
int ReadEnvironmentValue(const char* name, char* out, size_t capacity);

}  // namespace board::dos
