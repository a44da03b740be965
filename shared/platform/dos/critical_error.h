// SPDX-License-Identifier: MIT
#pragma once

// The critical-error (INT 24h) handler and the frame that keeps it in force: DOS calls the
// handler instead of showing its Abort, Retry, Ignore prompt, the handler notes the error and
// answers "ignore", and the failing call returns to the caller.
#include <cstdint>

#include "dos_calls.h"

namespace board::dos {

// What the handler noted about a critical error.
struct CriticalError {
  uint8_t code;             // the code DOS passes in DI (0 write-protected ... 12 general failure)
  uint16_t extended_error;  // function 59h's answer under DOS 3 and later, else 0
};

// Installs the handler on construction and puts the previous INT 24h vector back on
// destruction; only one frame exists at a time.
class CriticalErrorFrame {
 public:
  CriticalErrorFrame();
  ~CriticalErrorFrame();
  CriticalErrorFrame(const CriticalErrorFrame&) = delete;
  CriticalErrorFrame& operator=(const CriticalErrorFrame&) = delete;

  // Whether a critical error came since the frame began or the last call; clears the mark.
  [[nodiscard]] bool TakeError(CriticalError& error);

 private:
  FarAddress saved_;
};

}  // namespace board::dos
