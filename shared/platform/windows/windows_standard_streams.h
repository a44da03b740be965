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

// Writes text of the OEM code page (the layer's bytes) to a standard handle: a console shows
// it through its UTF-16 call, whatever its code page; a file or pipe gets the bytes in the
// console's output code page, or in the OEM code page without a console. False when not all
// of it could be written.
[[nodiscard]] bool WriteStandardText(HANDLE handle, std::string_view text, LineEnds ends);

}  // namespace board
