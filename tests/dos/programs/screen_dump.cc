// SPDX-License-Identifier: MIT
// SCRDUMP.COM: saves what the previous program of the session left on the screen into
// SCREEN.DMP in the current directory: the 4000 bytes of page 0 (B000h on a monochrome
// adapter, B800h otherwise), then the cursor row and column, the video mode, the column
// count, the BIOS rows byte and the high byte of the segment read. Exit code 1 on failure.
#include <cstdint>

#include "bios_data.h"
#include "bios_video.h"
#include "dos_calls.h"
#include "far_memory.h"

namespace {

constexpr uint16_t kPageBytes = 4000;
uint8_t dump[kPageBytes + 6];

}  // namespace

int main() {
  using namespace board::dos;
  // Read before anything could move the cursor.
  const CursorPosition cursor = ReadCursor();
  const VideoMode mode = ReadVideoMode();
  const uint16_t segment = CrtPortLow() == 0xB4 ? 0xB000 : 0xB800;
  for (uint16_t offset = 0; offset < kPageBytes; ++offset) dump[offset] = PeekByte(segment, offset);
  dump[kPageBytes] = cursor.row;
  dump[kPageBytes + 1] = cursor.column;
  dump[kPageBytes + 2] = mode.mode;
  dump[kPageBytes + 3] = mode.columns;
  dump[kPageBytes + 4] = ScreenRowsByte();
  dump[kPageBytes + 5] = static_cast<uint8_t>(segment >> 8);
  const DosAnswer file = CreateHandle("SCREEN.DMP", 0);
  constexpr board::DosErrorNumber kNoError{};
  if (file.error != kNoError) return 1;
  const DosAnswer written = WriteHandle(file.value, dump, sizeof dump);
  if (CloseHandle(file.value) != kNoError || written.error != kNoError ||
      written.value != sizeof dump) {
    return 1;
  }
  return 0;
}
