// SPDX-License-Identifier: MIT
#include "dos_key_source.h"

#include "bios_data.h"
#include "dos_calls.h"
#include "far_memory.h"

namespace board::dos {

InputReady DosKeySource::WaitForInput(KeyInput input, std::chrono::nanoseconds timeout) {
  const std::chrono::nanoseconds end = clock_.Now() + timeout;
  while (true) {
    // The terminal is the type-ahead buffer itself; standard input is whatever DOS reads.
    const bool waiting = input == KeyInput::kTerminal ? KeyWaiting() : StandardInputWaiting();
    if (waiting) return InputReady::kReadable;
    if (clock_.Now() >= end) return InputReady::kTimedOut;
    IdleUntilInterrupt();
  }
}

std::string DosKeySource::ReadStandardInput(size_t limit) {
  std::string bytes;
  // Direct console input cannot tell the end of a redirected file from a byte: ask first.
  while (bytes.size() < limit && StandardInputWaiting()) {
    const int character = DirectConsoleInput();
    if (character < 0) break;
    bytes += static_cast<char>(character);
  }
  return bytes;
}

void DosKeySource::DiscardTyped() { EmptyKeyboardBuffer(); }

}  // namespace board::dos
