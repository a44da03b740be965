// SPDX-License-Identifier: MIT
#pragma once

// What the freestanding .COM runtime offers the program beyond the C++ it links.
#include <cstddef>

namespace board::dos {

// The free bytes of the program's heap (between the end of bss and the stack's room).
[[nodiscard]] size_t HeapFreeBytes();

// The largest single allocation the heap can serve now.
[[nodiscard]] size_t HeapLargestAllocation();

// The most heap bytes the program held at one time so far, block headers included.
[[nodiscard]] size_t HeapPeakUse();

// The deepest the stack has reached below where it stood at start, in bytes (the stack's
// room is painted at start; a use that left the paint in place is missed).
[[nodiscard]] size_t StackPeakUse();

// Writes a message to the console (DOS handle 2) and ends the program with exit code 3.
[[noreturn]] void FailProgram(const char* message);

}  // namespace board::dos
