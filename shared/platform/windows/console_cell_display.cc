// SPDX-License-Identifier: MIT
#include "console_cell_display.h"

#include <algorithm>
#include <optional>
#include <string>

#include "screen/cp437.h"

namespace board {

namespace {

// Draws the text screen on a console by comparing it with a copy of what the console shows. The
// constructor fills that copy from the console, so even the first frame sends only differences.
// Changed draws at a limited rate, Flush at once, and both skip a version already drawn; Finish
// draws a last time and silences the display. DrawFrame groups differing rows into runs, and
// SendRows writes them and updates the copy.
constexpr uint8_t kBell = 0x07;
// The size note on the last row of a small window: black on light grey.
constexpr uint8_t kNoteAttribute = 0x70;

}  // namespace

char16_t ConsoleCharacterFor(uint8_t byte) {
  // Every glyph of code page 437 lies in the Basic Multilingual Plane.
  return static_cast<char16_t>(Cp437CodePoint(byte));
}

// The reverse mapping loses detail: a null character becomes a blank, and a glyph without a code
// page byte becomes '?'.
uint8_t Cp437ForConsoleCharacter(char16_t character) {
  if (character == 0) return ' ';
  const std::optional<uint8_t> byte = Cp437FromCodePoint(character);
  return byte.value_or('?');
}

ConsoleCellDisplay::ConsoleCellDisplay(ConsoleSurface& surface, Clock& clock)
    : surface_(surface), clock_(clock), area_(surface.Area()) {
  // The clamp keeps rows times columns within kCellCount, the size of the fixed arrays indexed
  // below.
  area_.rows = std::clamp(area_.rows, 0, TextScreen::kRows);
  area_.columns = std::clamp(area_.columns, 0, TextScreen::kColumns);
  // A window of a single row gets no note, as the note would cover all it can show.
  if (area_.rows > 1 && (area_.rows < TextScreen::kRows || area_.columns < TextScreen::kColumns)) {
    size_note_ = "This screen needs 80x25; the console is " + std::to_string(area_.columns) + "x" +
                 std::to_string(area_.rows) + ".";
  }
  std::array<ConsoleCell, kCellCount> found{};
  const auto count = static_cast<size_t>(area_.rows * area_.columns);
  surface_.ReadCells(std::span<ConsoleCell>(found.data(), count));
  for (int row = 0; row < area_.rows; ++row) {
    for (int column = 0; column < area_.columns; ++column) {
      const ConsoleCell& cell = found[static_cast<size_t>(row * area_.columns + column)];
      const Cell as_cp437{Cp437ForConsoleCharacter(cell.character),
                          static_cast<uint8_t>(cell.attribute & 0xFF)};
      // The two copies have different strides: in a window 40 columns wide, row 2 column 5 is
      // index 85 in shown_ but 165 in starting_, which is always 80 wide.
      shown_[static_cast<size_t>(row * area_.columns + column)] = as_cp437;
      starting_.cells[static_cast<size_t>(row * TextScreen::kColumns + column)] = as_cp437;
    }
  }
  shown_cursor_ = surface_.ReadCursor();
  starting_.cursor = shown_cursor_;
}

void ConsoleCellDisplay::OnGlyph(uint8_t, uint8_t) {}

void ConsoleCellDisplay::OnControl(uint8_t byte) {
  if (!finished_ && byte == kBell) surface_.Bell();
}

void ConsoleCellDisplay::Changed(const TextScreen& screen) {
  // drawn_once_ is needed because drawn_version_ starts at 0, which alone could pass for a version
  // already drawn.
  if (finished_ || (drawn_once_ && screen.Version() == drawn_version_)) return;
  // Too soon after the last frame: the change waits for a later Changed or Flush.
  if (drawn_once_ && clock_.Now() < next_frame_) return;
  DrawFrame(screen);
}

void ConsoleCellDisplay::Flush(const TextScreen& screen) {
  if (finished_ || (drawn_once_ && screen.Version() == drawn_version_)) return;
  DrawFrame(screen);
}

void ConsoleCellDisplay::Finish(const TextScreen& screen) {
  if (finished_) return;
  // Drawn without the version or deadline check, so a change still held back reaches the console
  // before finished_ stops further output.
  DrawFrame(screen);
  finished_ = true;
}

void ConsoleCellDisplay::DrawFrame(const TextScreen& screen) {
  next_frame_ = clock_.Now() + kFrameInterval;
  drawn_once_ = true;
  drawn_version_ = screen.Version();
  int row = 0;
  while (row < area_.rows) {
    if (!RowDiffers(screen, row)) {
      ++row;
      continue;
    }
    // Adjacent differing rows go out together: if rows 3, 4 and 5 differ, `end` stops at 6 and one
    // write sends 3 rows.
    int end = row + 1;
    while (end < area_.rows && RowDiffers(screen, end)) ++end;
    SendRows(screen, row, end - row);
    row = end;
  }
  // An empty area has no cell for the cursor, and the clamps below would get an upper bound of -1,
  // under their lower bound.
  if (area_.rows == 0 || area_.columns == 0) return;
  // A cursor outside a small window is held at its edge: column 79 becomes 59 when 60 columns
  // show.
  const CursorPosition cursor{std::clamp(screen.Cursor().row, 0, area_.rows - 1),
                              std::clamp(screen.Cursor().column, 0, area_.columns - 1)};
  if (cursor != shown_cursor_) {
    surface_.PlaceCursor(cursor);
    shown_cursor_ = cursor;
  }
}

Cell ConsoleCellDisplay::ShownCell(const TextScreen& screen, int row, int column) const {
  if (size_note_.empty() || row != area_.rows - 1 || !screen.Anchored()) {
    return screen.At(row, column);
  }
  const auto at = static_cast<size_t>(column);
  // Blanks fill the row after the note; a note wider than the window is cut at its edge.
  return Cell{at < size_note_.size() ? static_cast<uint8_t>(size_note_[at]) : uint8_t{' '},
              kNoteAttribute};
}

bool ConsoleCellDisplay::RowDiffers(const TextScreen& screen, int row) const {
  for (int column = 0; column < area_.columns; ++column) {
    if (ShownCell(screen, row, column) !=
        shown_[static_cast<size_t>(row * area_.columns + column)]) {
      return true;
    }
  }
  return false;
}

void ConsoleCellDisplay::SendRows(const TextScreen& screen, int first_row, int row_count) {
  std::array<ConsoleCell, kCellCount> cells{};
  size_t next = 0;
  for (int row = first_row; row < first_row + row_count; ++row) {
    for (int column = 0; column < area_.columns; ++column) {
      const Cell cell = ShownCell(screen, row, column);
      cells[next] = ConsoleCell{ConsoleCharacterFor(cell.character), cell.attribute};
      // Recording the cell as ShownCell gave it, note included, lets RowDiffers find this row
      // unchanged next time.
      shown_[static_cast<size_t>(row * area_.columns + column)] = cell;
      ++next;
    }
  }
  surface_.WriteRows(first_row, row_count, std::span<const ConsoleCell>(cells.data(), next));
}

}  // namespace board
