// SPDX-License-Identifier: MIT
#pragma once

// The console operations that CONSOLE.COM performs on the DOS display and the host test
// performs on the screen model, so that the two screens can be compared cell by cell.
#include <string_view>

#include "screen/console.h"

namespace board {

// Paints a known screen from a clear one: colours, control glyphs, a wrap past column 80,
// direct writes (one keeping colours, one running on into the next row), a region blanked
// with its colours kept, a frame, a scroll from the last row, the cursor left at (6, 8).
inline void PaintScript(Console& console) {
  console.SetColor(14, 1);
  console.ClearScreen();
  console.PrintText("Yellow on blue");
  console.PrintLine("");
  console.SetColor(31, 0);
  console.PrintLine("Blinking white \x01\x1b glyphs");
  console.SetColor(10, 0);
  console.Locate(4, 75);
  console.PrintText("wraps past 80");
  console.PrintAt("Direct", 10, 31, 0x4F);
  console.PrintAt("kept", 2, 3, 255);
  console.PrintAt("runs on", 11, 77, 0x2E);
  console.PrintAt("remove me", 18, 20, 0x1C);
  console.ClearRegion(17, 1, 25, 80, -1);
  console.DrawBox(18, 14, 24, 67, 2, 12);
  console.DrawBox(20, 2, 22, 6, 7, 255);
  console.Locate(14, 1);
  std::string centred = "Centred in light red";
  console.SetColor(12, 0);
  console.CenterLine(centred);
  // DOSBox 0.74 blanks the row a teletype scroll brings in as 07h, where a real BIOS takes the
  // colour under the cursor: the cell under the cursor holds 07h here, so both agree.
  console.Locate(25, 1);
  console.SetColor(7, 0);
  console.PrintLine("bottom row scrolls");
  console.Locate(6, 8);
}

// Goes on from whatever screen the last program left: text at the cursor only.
inline void ContinueScript(Console& console) {
  console.SetColor(15, 0);
  console.PrintText("continued");
  console.PrintLine("");
  console.PrintText("here");
}

}  // namespace board
