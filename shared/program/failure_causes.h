// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/dos_errors.h"

namespace board {

// What an allocation that failed reports: insufficient memory.
inline constexpr DosErrorNumber kOutOfMemory = dos::kInsufficientMemory;

// The cause a light-red failure line names for a DOS error number or channel error code,
// where the plain message would name the wrong one (a missing or unreadable file); empty for
// every other code.
[[nodiscard]] std::string_view FailureCause(FailureCode code);
// FailureCause of the failure a DOS error number is.
[[nodiscard]] inline std::string_view FailureCause(DosErrorNumber number) {
  return FailureCause(FailureOf(number));
}

// Why a call failed, in the host's words, for a log line: the system's message for the host
// error that last answered the DOS error number (each platform keeps its own), else
// DosErrorText. Channel error codes and the layer's own numbers come in the layer's words.
[[nodiscard]] std::string FailureReason(FailureCode code);
// FailureReason of the failure a DOS error number is.
[[nodiscard]] inline std::string FailureReason(DosErrorNumber dos_error) {
  return FailureReason(FailureOf(dos_error));
}

// The host's message for the last host error that answered DOS error number `dos_error`, or
// nothing when none did (implemented by the platform).
[[nodiscard]] std::string SystemReason(DosErrorNumber dos_error);

// The DOS error number behind a whole-file helper's DosError code (an entry of the DOS error
// table) when FailureCause names a cause for it, else kNone.
[[nodiscard]] DosErrorNumber NamedCauseOfHelperError(DosTableCode dos_error_code);

}  // namespace board
