// SPDX-License-Identifier: MIT
#include "windows_standard_streams.h"

#include <string>

#include "windows_text.h"

namespace board {

namespace {

// UTF-16 in a code page; a character it lacks is "?", never a look-alike that reads as
// another name.
std::string BytesOf(std::wstring_view wide, UINT code_page) {
  const int size = static_cast<int>(wide.size());
  // UTF-8 and UTF-7 take no stand-in, and have every character.
  const bool stand_in = code_page != CP_UTF8 && code_page != CP_UTF7;
  const DWORD flags = stand_in ? WC_NO_BEST_FIT_CHARS : 0;
  const char* question = stand_in ? "?" : nullptr;
  const int length =
      WideCharToMultiByte(code_page, flags, wide.data(), size, nullptr, 0, question, nullptr);
  std::string bytes(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(code_page, flags, wide.data(), size, bytes.data(), length, question, nullptr);
  return bytes;
}

// "a\nb\r\n" becomes "a\r\nb\r\n": only the bare line feed gains a return. One at index 0 has
// nothing before it and gains one too.
std::string WithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
      out += '\r';
    }
    out += text[i];
  }
  return out;
}

}  // namespace

bool WriteStandardText(HANDLE handle, std::string_view text) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  if (text.empty()) return true;
  const std::string lines = WithCrLf(text);
  DWORD mode = 0;
  // The call succeeds only on a console handle, so it serves as the test; the mode itself is not
  // used.
  if (GetConsoleMode(handle, &mode)) {
    std::wstring_view wide_left;
    const std::wstring wide = WideFromBytes(lines);
    wide_left = wide;
    while (!wide_left.empty()) {
      DWORD written = 0;
      // A call may take fewer units than offered, so the rest is offered again. Zero written
      // counts as failure, or the loop would never end.
      if (!WriteConsoleW(handle, wide_left.data(), static_cast<DWORD>(wide_left.size()), &written,
                         nullptr) ||
          written == 0) {
        return false;
      }
      wide_left.remove_prefix(written);
    }
    return true;
  }
  // Without a console GetConsoleOutputCP answers 0.
  const UINT console_page = GetConsoleOutputCP();
  const std::string bytes =
      BytesOf(WideFromBytes(lines), console_page == 0 ? GetOEMCP() : console_page);
  std::string_view left = bytes;
  while (!left.empty()) {
    DWORD written = 0;
    // The same rule as for the console, counted here in bytes of the code page.
    if (!WriteFile(handle, left.data(), static_cast<DWORD>(left.size()), &written, nullptr) ||
        written == 0) {
      return false;
    }
    left.remove_prefix(written);
  }
  return true;
}

}  // namespace board
