// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <string_view>

namespace board {

// How lines of a text end on the way out.
enum class LineEnds {
  kAsGiven,  // as the text has them
  kCrLf,     // each line feed not after a carriage return becomes CR LF, as Windows text has
};

// Writes the layer's text (see windows_text.h) to a standard handle: a console shows it
// through its UTF-16 call, whatever its code page; a file or pipe gets it in the console's
// output code page, or in the OEM code page without a console, "?" for a character the code
// page lacks. False when not all of it could be written.
[[nodiscard]] bool WriteStandardText(HANDLE handle, std::string_view text, LineEnds ends);

}  // namespace board
