// SPDX-License-Identifier: MIT
#pragma once

// The BIOS video services (INT 10h) the layer uses, on display page 0. Rows and columns are
// 0-based, as the BIOS counts them.
#include <cstdint>

namespace board::dos {

// A cursor position.
struct CursorPosition {
  uint8_t row;
  uint8_t column;
};

// The current video mode and its column count (function 0Fh).
struct VideoMode {
  uint8_t mode;
  uint8_t columns;
};

// Writes one character at the cursor and moves it, with the BIOS's rules for bell, backspace,
// line feed and carriage return and scrolling on the last row (function 0Eh).
void Teletype(char character);
// Writes a character with an attribute `count` times from the cursor on; the cursor stays
// (function 09h).
void WriteCharacterAndAttribute(char character, uint8_t attribute, uint16_t count);
// Moves the cursor (function 02h).
void SetCursor(CursorPosition position);
// The cursor position (function 03h).
[[nodiscard]] CursorPosition ReadCursor();
// The video mode and the number of columns (function 0Fh).
[[nodiscard]] VideoMode ReadVideoMode();
// Scrolls a window up by `lines`, 0 blanking it all, filling with `attribute` (function 06h).
void ScrollUp(uint8_t lines, uint8_t attribute, CursorPosition top_left,
              CursorPosition bottom_right);
// Whether a VGA or MCGA answers the display-combination call (function 1Ah, subfunction 00h).
[[nodiscard]] bool DisplayCombinationAnswered();
// Whether an EGA answers the information call (function 12h, subfunction 10h).
[[nodiscard]] bool EgaInformationAnswered();

}  // namespace board::dos
