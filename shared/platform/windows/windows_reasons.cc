// SPDX-License-Identifier: MIT
#include <windows.h>

#include "program/failure_causes.h"
#include "windows_errors.h"
#include "windows_text.h"

namespace board {

// The system's message for the Win32 error, in the board's code page, without its line end.
std::string SystemReason(DosErrorNumber dos_error) {
  const uint32_t win32_error = LastWin32ErrorFor(dos_error);
  if (win32_error == 0) return {};
  wchar_t* message = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, win32_error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  if (length == 0 || message == nullptr) return {};
  std::string reason = BytesFromWide(std::wstring_view(message, length));
  LocalFree(message);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == ' ' || reason.back() == '.')) {
    reason.pop_back();
  }
  return reason;
}

}  // namespace board
