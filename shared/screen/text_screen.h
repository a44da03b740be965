// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace board {

// One character cell of the text screen: a code page 437 byte and its attribute.
struct Cell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// Zero-based cursor position on the screen.
struct CursorPosition {
  int row = 0;
  int column = 0;
  friend bool operator==(const CursorPosition&, const CursorPosition&) = default;
};

// Receives teletype output while the screen is not yet anchored (see TextScreen::Anchored),
// and the bell at any time.
class TeletypeListener {
 public:
  virtual ~TeletypeListener() = default;
  // A character drawn at the cursor in the given attribute; the cursor advanced.
  virtual void OnGlyph(uint8_t character, uint8_t attribute) = 0;
  // A control byte acted on: 07h bell, 08h backspace, 0Dh carriage return, 0Ah line feed.
  virtual void OnControl(uint8_t byte) = 0;
};

// Hears every change of the screen as the operation that made it, anchored or not, for a
// display that performs the same operations on a real screen (BIOS calls and video memory)
// instead of drawing the model. Rows and columns are zero-based, as the screen's own.
class ScreenOperations {
 public:
  virtual ~ScreenOperations() = default;
  // A byte written at the cursor by the teletype rules (the screen wraps and scrolls itself).
  virtual void Teletype(uint8_t byte, uint8_t attribute) = 0;
  // Every cell blanked in `attribute`, the cursor home.
  virtual void Clear(uint8_t attribute) = 0;
  // The cursor moved to a position on the screen.
  virtual void SetCursor(CursorPosition position) = 0;
  // Cells written from (row, column) on, continuing on the next rows, already cut to the
  // screen; kKeepAttribute writes characters only.
  virtual void WriteCells(int row, int column, std::string_view text, int attribute) = 0;
};

// What a direct cell write does with the attribute argument.
inline constexpr int kKeepAttribute = 255;

// The cells and the cursor of a whole screen, as a platform reads the real one at start.
struct ScreenContents {
  std::array<Cell, 25 * 80> cells{};  // row by row
  CursorPosition cursor{};
};

// The 80x25 colour text screen with the BIOS cursor: the video memory of the programs.
class TextScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  // Starts blank in light grey on black, cursor top left, not anchored.
  TextScreen();

  // Takes over the screen a platform found at start, so that teletype output goes on where
  // the last program left it; the screen stays unanchored.
  void StartFrom(const ScreenContents& contents);
  // Writes one byte at the cursor by the BIOS teletype rules, drawing in `attribute`.
  void Teletype(uint8_t byte, uint8_t attribute);
  // Blanks every cell in `attribute` and homes the cursor; anchors the screen.
  void Clear(uint8_t attribute);
  // Moves the cursor (clamped to the screen); anchors the screen.
  void SetCursor(CursorPosition position);
  // Writes `text` into cells from the zero-based (row, column) on, continuing on the next
  // rows; attribute kKeepAttribute (any value whose low byte is FFh) writes characters only.
  // Cells before the first or past the last one are dropped. The cursor does not move.
  // Anchors the screen.
  void WriteCells(int row, int column, std::string_view text, int attribute);
  // Writes one character into a zero-based cell with the same attribute rule; cells off the
  // screen are dropped. Anchors the screen.
  void WriteCell(int row, int column, uint8_t character, int attribute) {
    // Inline: a counter shown after every line comes this way.
    Anchor();
    if (row < 0 || row >= kRows || column < 0 || column >= kColumns) return;
    if (operations_ != nullptr) {
      const char text = static_cast<char>(character);
      operations_->WriteCells(row, column, {&text, 1}, attribute);
    }
    Cell& cell = cells_[Index(row, column)];
    cell.character = character;
    if ((attribute & 0xFF) != kKeepAttribute)
      cell.attribute = static_cast<uint8_t>(attribute & 0xFF);
    ++version_;
  }

  // The cell at a zero-based position.
  [[nodiscard]] const Cell& At(int row, int column) const { return cells_[Index(row, column)]; }
  // The BIOS cursor.
  [[nodiscard]] CursorPosition Cursor() const { return cursor_; }
  // True once the program cleared the screen, placed the cursor or wrote cells directly: from
  // then on the screen's rows map to the top of the terminal.
  [[nodiscard]] bool Anchored() const { return anchored_; }
  // Counts every change of a cell or the cursor, so a display can tell whether to redraw.
  [[nodiscard]] uint64_t Version() const { return version_; }
  // The row as text (code page 437 bytes), trailing blanks removed.
  [[nodiscard]] std::string_view RowText(int row, std::array<char, kColumns>& buffer) const;

  // Sets who hears teletype output before the screen is anchored (nullptr for nobody).
  void SetTeletypeListener(TeletypeListener* listener) { listener_ = listener; }
  // Sets who hears every operation from now on (nullptr for nobody).
  void SetOperationListener(ScreenOperations* operations) { operations_ = operations; }

 private:
  // The offset of a position on the screen in the cell array.
  static size_t Index(int row, int column) { return static_cast<size_t>(row * kColumns + column); }
  void Anchor() { anchored_ = true; }
  void Advance();
  void LineFeed();
  void ScrollUp(uint8_t attribute);

  std::array<Cell, kRows * kColumns> cells_{};
  CursorPosition cursor_{};
  bool anchored_ = false;
  uint64_t version_ = 0;
  TeletypeListener* listener_ = nullptr;
  ScreenOperations* operations_ = nullptr;
};

}  // namespace board
