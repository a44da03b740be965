// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "keys/clock.h"
#include "screen/display.h"
#include "screen/text_screen.h"

namespace board {

// One cell as the console holds it: a UTF-16 character and the attribute word, whose low byte
// has the BIOS attribute's bit order.
struct ConsoleCell {
  char16_t character = u' ';
  uint16_t attribute = 0x07;
  friend bool operator==(const ConsoleCell&, const ConsoleCell&) = default;
};

// The part of the console window a display draws on: its top-left rows and columns, at most
// the text screen's 25 by 80.
struct ConsoleArea {
  int rows = TextScreen::kRows;
  int columns = TextScreen::kColumns;
  friend bool operator==(const ConsoleArea&, const ConsoleArea&) = default;
};

// What the console display draws on: the console window's cells and cursor, in window
// coordinates. A test stands in for the console with a grid in memory.
class ConsoleSurface {
 public:
  virtual ~ConsoleSurface() = default;
  // The area drawn on; fixed for the surface's life.
  [[nodiscard]] virtual ConsoleArea Area() const = 0;
  // Reads the area's cells row by row into `cells` (rows x columns of them).
  virtual void ReadCells(std::span<ConsoleCell> cells) = 0;
  // Where the console's cursor is.
  [[nodiscard]] virtual CursorPosition ReadCursor() = 0;
  // Writes `cells` (row_count whole rows of the area) from row `first_row` on.
  virtual void WriteRows(int first_row, int row_count, std::span<const ConsoleCell> cells) = 0;
  // Moves the console's cursor into a cell of the area.
  virtual void PlaceCursor(CursorPosition position) = 0;
  // Sounds the bell.
  virtual void Bell() = 0;
};

// The console character of a code page 437 byte: its glyph (a blank for 00h).
[[nodiscard]] char16_t ConsoleCharacterFor(uint8_t byte);
// The code page 437 byte of a console character: '?' when code page 437 has no such glyph.
[[nodiscard]] uint8_t Cp437ForConsoleCharacter(char16_t character);

// Shows the text screen as console cells. The screen's rows are the window's top rows; a frame
// sends only the rows that differ from what the console shows (runs of adjacent rows in one
// write) and places the cursor when it moved. Frames are capped at about 60 a second by a
// deadline: a change before it waits for a later change or Flush. The console's contents and
// cursor are read when the display starts, so a program that starts its screen from them
// continues where the console was.
class ConsoleCellDisplay : public Display {
 public:
  // The shortest time between two frames drawn by Changed.
  static constexpr std::chrono::nanoseconds kFrameInterval{16'666'667};

  // Draws on `surface`, timing frames by `clock`; both must outlive the display.
  ConsoleCellDisplay(ConsoleSurface& surface, Clock& clock);

  // What the console showed when the display started (cells outside the area are blank).
  [[nodiscard]] const ScreenContents& Starting() const { return starting_; }

  // Teletype output is in the screen's cells already; only the bell is heard here.
  void OnGlyph(uint8_t character, uint8_t attribute) override;
  void OnControl(uint8_t byte) override;
  void Changed(const TextScreen& screen) override;
  void Flush(const TextScreen& screen) override;
  void Finish(const TextScreen& screen) override;

 private:
  static constexpr size_t kCellCount = TextScreen::kRows * TextScreen::kColumns;

  void DrawFrame(const TextScreen& screen);
  // The cell shown at a position of the area: the screen's, or the size note's on the last
  // row of a window smaller than the screen once the screen is anchored.
  [[nodiscard]] Cell ShownCell(const TextScreen& screen, int row, int column) const;
  [[nodiscard]] bool RowDiffers(const TextScreen& screen, int row) const;
  void SendRows(const TextScreen& screen, int first_row, int row_count);

  ConsoleSurface& surface_;
  Clock& clock_;
  ConsoleArea area_;
  // For a window smaller than the screen: the note its last row shows, else empty.
  std::string size_note_;
  ScreenContents starting_;
  // What the console shows of the area, in code page 437 terms, row by row of area_.columns.
  std::array<Cell, kCellCount> shown_{};
  CursorPosition shown_cursor_{};
  std::chrono::nanoseconds next_frame_{};
  bool drawn_once_ = false;
  uint64_t drawn_version_ = 0;
  bool finished_ = false;
};

}  // namespace board
