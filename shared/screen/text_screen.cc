// SPDX-License-Identifier: MIT
#include "screen/text_screen.h"

#include <algorithm>

namespace board {

namespace {

// Models an 80 by 25 screen as one cell array and a cursor. Teletype bytes move the cursor or draw
// a glyph, and pass through Advance and LineFeed to ScrollUp when they run off the right or bottom
// edge. Clear, SetCursor and WriteCells also anchor the screen; from then on the teletype listener
// hears only the bell, while the operation listener still hears operations as before.
constexpr uint8_t kBell = 0x07;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCarriageReturn = 0x0D;

bool KeepsAttribute(int attribute) { return (attribute & 0xFF) == kKeepAttribute; }

}  // namespace

TextScreen::TextScreen() = default;

void TextScreen::StartFrom(const ScreenContents& contents) {
  cells_ = contents.cells;
  cursor_.row = std::clamp(contents.cursor.row, 0, kRows - 1);
  cursor_.column = std::clamp(contents.cursor.column, 0, kColumns - 1);
  ++version_;
}

void TextScreen::Teletype(uint8_t byte, uint8_t attribute) {
  // Told before the switch, so that the bell, which returns early, reaches the operation listener
  // too.
  if (operations_ != nullptr) operations_->Teletype(byte, attribute);
  TeletypeListener* listener = anchored_ ? nullptr : listener_;
  switch (byte) {
    case kBell:
      // The bell sounds on the terminal whether or not the screen is anchored.
      if (listener_ != nullptr) listener_->OnControl(byte);
      // Leaves the version as it was: a bell changes neither a cell nor the cursor.
      return;
    case kBackspace:
      if (cursor_.column > 0) --cursor_.column;
      break;
    case kCarriageReturn:
      cursor_.column = 0;
      break;
    case kLineFeed:
      LineFeed();
      break;
    default: {
      Cell& cell = cells_[Index(cursor_.row, cursor_.column)];
      cell.character = byte;
      // Control bytes are drawn as glyphs in the colour their cell already had.
      if (byte >= 0x20) cell.attribute = attribute;
      // Told before Advance, so that on a wrap the listener hears the glyph first and the line end
      // after it.
      if (listener != nullptr) listener->OnGlyph(byte, cell.attribute);
      Advance();
      ++version_;
      return;
    }
  }
  if (listener != nullptr) listener->OnControl(byte);
  ++version_;
}

void TextScreen::Advance() {
  if (++cursor_.column < kColumns) return;
  // Must come before LineFeed, which takes the scroll colour from the cell under the cursor: after
  // a wrap on the last row that is column 0, not 79.
  cursor_.column = 0;
  TeletypeListener* listener = anchored_ ? nullptr : listener_;
  // LineFeed itself tells nobody, so the wrap is spelled out here as CR and LF; a line feed byte
  // is told once, at the end of Teletype.
  if (listener != nullptr) {
    listener->OnControl(kCarriageReturn);
    listener->OnControl(kLineFeed);
  }
  LineFeed();
}

void TextScreen::LineFeed() {
  if (cursor_.row + 1 < kRows) {
    ++cursor_.row;
    return;
  }
  // The BIOS blanks the new bottom row in the colour of the cell under the cursor.
  ScrollUp(cells_[Index(cursor_.row, cursor_.column)].attribute);
}

void TextScreen::ScrollUp(uint8_t attribute) {
  std::copy(cells_.begin() + kColumns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kColumns, cells_.end(), Cell{' ', attribute});
}

void TextScreen::Clear(uint8_t attribute) {
  cells_.fill(Cell{' ', attribute});
  cursor_ = {};
  if (operations_ != nullptr) operations_->Clear(attribute);
  Anchor();
  ++version_;
}

void TextScreen::SetCursor(CursorPosition position) {
  cursor_.row = std::clamp(position.row, 0, kRows - 1);
  cursor_.column = std::clamp(position.column, 0, kColumns - 1);
  if (operations_ != nullptr) operations_->SetCursor(cursor_);
  Anchor();
  ++version_;
}

void TextScreen::WriteCells(int row, int column, std::string_view text, int attribute) {
  Anchor();
  // Works on offsets in the whole array, so that one clip serves both ends. Six bytes at (24, 78)
  // start at 1998 and stop at 2000, which keeps two; two bytes at (-1, 79) start at -1, so the
  // first is skipped and the second lands in cell 0.
  const long start = static_cast<long>(row) * kColumns + column;
  const long first = std::max(start, 0L);
  const long last = std::min(start + static_cast<long>(text.size()), long{kRows * kColumns});
  // Nothing is left on the screen: the version and the operation listener are untouched, but the
  // screen is anchored already.
  if (first >= last) return;
  const char* source = text.data() + (first - start);
  if (operations_ != nullptr) {
    operations_->WriteCells(static_cast<int>(first / kColumns), static_cast<int>(first % kColumns),
                            {source, static_cast<size_t>(last - first)}, attribute);
  }
  Cell* cell = cells_.data() + first;
  Cell* const end = cells_.data() + last;
  if (KeepsAttribute(attribute)) {
    for (; cell != end; ++cell) cell->character = static_cast<uint8_t>(*source++);
  } else {
    const uint8_t new_attribute = static_cast<uint8_t>(attribute & 0xFF);
    for (; cell != end; ++cell) *cell = Cell{static_cast<uint8_t>(*source++), new_attribute};
  }
  ++version_;
}

std::string_view TextScreen::RowText(int row, std::array<char, kColumns>& buffer) const {
  size_t length = 0;
  for (int column = 0; column < kColumns; ++column) {
    const char c = static_cast<char>(At(row, column).character);
    buffer[static_cast<size_t>(column)] = c;
    // A NUL counts as blank only at the end of the row; one between other characters stays in the
    // text. The view points into the caller's buffer and is valid only as long as that is.
    if (c != ' ' && c != '\0') length = static_cast<size_t>(column) + 1;
  }
  return {buffer.data(), length};
}

}  // namespace board
