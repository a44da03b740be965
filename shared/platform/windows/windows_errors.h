// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "files/dos_errors.h"

namespace board {

// The DOS error number that means what the Win32 error `win32_error` means. The Win32 codes
// below 90 are the DOS numbers themselves; the few larger ones the file calls answer are
// mapped to the DOS number of the same meaning.
[[nodiscard]] DosErrorNumber DosErrorFromWin32(uint32_t win32_error);

// The DOS error number of a failed write: a full disk is kDiskFull, as a short write is
// under DOS.
[[nodiscard]] DosErrorNumber DosWriteErrorFromWin32(uint32_t win32_error);

// The Win32 error that last answered DOS error number `dos_error` (0 for none), for the
// system's words in a log line.
[[nodiscard]] uint32_t LastWin32ErrorFor(DosErrorNumber dos_error);

}  // namespace board
