// SPDX-License-Identifier: MIT
#include "bios_video.h"

namespace board::dos {

// Some BIOSes lose BP (and SI, DI) in video calls, so every call saves BP itself.

void Teletype(char character) {
  // The cast to uint8_t keeps a character above 7Fh out of AH: a signed CDh would widen to FFCDh
  // and overwrite function number 0Eh. BH is page 0.
  asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
               :
               : "a"(static_cast<uint16_t>(0x0E00 | static_cast<uint8_t>(character))),
                 "b"(uint16_t{0x0007})
               : "esi", "edi", "memory");
}

// BH stays 0 for the page, as the attribute fills only BL.
void WriteCharacterAndAttribute(char character, uint8_t attribute, uint16_t count) {
  asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
               :
               : "a"(static_cast<uint16_t>(0x0900 | static_cast<uint8_t>(character))),
                 "b"(uint16_t{attribute}), "c"(count)
               : "esi", "edi", "memory");
}

// DH takes the row and DL the column: row 24, column 79 becomes 184Fh.
void SetCursor(CursorPosition position) {
  asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
               :
               : "a"(uint16_t{0x0200}), "b"(uint16_t{0}),
                 "d"(static_cast<uint16_t>(position.row << 8 | position.column))
               : "esi", "edi", "memory");
}

// The BIOS also returns the cursor's shape in CX, hence the ecx clobber.
CursorPosition ReadCursor() {
  uint16_t dx;
  asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
               : "=d"(dx)
               : "a"(uint16_t{0x0300}), "b"(uint16_t{0})
               : "ecx", "esi", "edi", "memory");
  return {static_cast<uint8_t>(dx >> 8), static_cast<uint8_t>(dx)};
}

// AL returns the mode and AH the columns, so 5003h means mode 3 with 80 columns. BH returns the
// active page, which is dropped.
VideoMode ReadVideoMode() {
  uint16_t ax = 0x0F00;
  asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
               : "+a"(ax)
               :
               : "ebx", "esi", "edi", "memory");
  return {static_cast<uint8_t>(ax), static_cast<uint8_t>(ax >> 8)};
}

// Unlike function 09h, this one takes the attribute in BH, hence the shift.
void ScrollUp(uint8_t lines, uint8_t attribute, CursorPosition top_left,
              CursorPosition bottom_right) {
  asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
               :
               : "a"(static_cast<uint16_t>(0x0600 | lines)),
                 "b"(static_cast<uint16_t>(attribute << 8)),
                 "c"(static_cast<uint16_t>(top_left.row << 8 | top_left.column)),
                 "d"(static_cast<uint16_t>(bottom_right.row << 8 | bottom_right.column))
               : "esi", "edi", "memory");
}

// A BIOS that knows the call echoes 1Ah in AL. AL goes in as 0, so a BIOS that leaves AX alone
// counts as no answer.
bool DisplayCombinationAnswered() {
  uint16_t ax = 0x1A00;
  asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
               : "+a"(ax)
               :
               : "ebx", "esi", "edi", "memory");
  return (ax & 0xFF) == 0x1A;
}

// BL goes in as 10h and an EGA BIOS replaces it with its memory size code, 0 to 3. A BL still at
// 10h means that nothing answered.
bool EgaInformationAnswered() {
  uint16_t bx = 0xFF10;
  asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
               : "+b"(bx)
               : "a"(uint16_t{0x1200})
               : "ecx", "esi", "edi", "memory");
  return (bx & 0xFF) != 0x10;
}

}  // namespace board::dos
