// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <string_view>

namespace board {

// Writes the layer's text (see windows_text.h) to a standard handle as Windows text, each line
// feed not after a carriage return made CR LF: a console shows it through its UTF-16 call,
// whatever its code page; a file or pipe (a log that Windows tools read) gets it in the
// console's output code page, or in the OEM code page without a console, "?" for a character
// the code page lacks. False when not all of it could be written.
[[nodiscard]] bool WriteStandardText(HANDLE handle, std::string_view text);

}  // namespace board
