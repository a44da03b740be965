// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace board {

// The DOS error number of an allocation that failed: insufficient memory.
inline constexpr uint16_t kOutOfMemory = 8;

// The cause a light-red failure line names for a DOS error number or channel error code,
// where the plain message would name the wrong one (a missing or unreadable file); empty for
// every other code.
[[nodiscard]] std::string_view FailureCause(uint16_t code);

// Why a call failed, in the host's words, for a log line: the system's message for the host
// error that last answered DOS error number `dos_error` (each platform keeps its own), else
// DosErrorText. Channel error codes and the layer's own numbers come in the layer's words.
[[nodiscard]] std::string FailureReason(uint16_t dos_error);

// The host's message for the last host error that answered DOS error number `dos_error`, or
// nothing when none did (implemented by the platform).
[[nodiscard]] std::string SystemReason(uint16_t dos_error);

// The DOS error number behind a whole-file helper's DosError code (an entry of the DOS error
// table) when FailureCause names a cause for it, else 0.
[[nodiscard]] uint16_t NamedCauseOfHelperError(uint16_t dos_error_code);

}  // namespace board
