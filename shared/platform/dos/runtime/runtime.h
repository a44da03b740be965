#pragma once

// What the freestanding .COM runtime offers the program beyond the C++ it links.
#include <cstddef>

namespace board::dos {

// The free bytes of the program's heap (between the end of bss and the stack's room).
[[nodiscard]] size_t HeapFreeBytes();

// The largest single allocation the heap can serve now.
[[nodiscard]] size_t HeapLargestAllocation();

// Writes a message to the console (DOS handle 2) and ends the program with exit code 3.
[[noreturn]] void FailProgram(const char* message);

}  // namespace board::dos
