// SPDX-License-Identifier: MIT
#include "screen/ansi_display.h"

#include <algorithm>
#include <string>

namespace board {

namespace {

constexpr uint8_t kBell = 0x07;
// The note on the last row of a terminal smaller than the screen: black on light grey.
constexpr uint8_t kNoteAttribute = 0x70;

// Whether a terminal of this size shows less than the whole screen.
bool SmallerThanTheScreen(TerminalSize size) {
  return size.rows < TextScreen::kRows || size.columns < TextScreen::kColumns;
}

// The rows of the screen a terminal of this size shows: a smaller one keeps its last row
// for the note.
int ShownRows(TerminalSize size) {
  const int rows = std::min(TextScreen::kRows, size.rows);
  return SmallerThanTheScreen(size) && rows > 1 ? rows - 1 : rows;
}

// BIOS colour order is blue, green, red in bits 0-2; ANSI's is red, green, blue.
int AnsiColour(int bios_colour) {
  return ((bios_colour & 1) << 2) | (bios_colour & 2) | ((bios_colour & 4) >> 2);
}

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

}  // namespace

std::string SgrFor(uint8_t attribute) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  std::string sgr = "\x1b[0;";
  AppendNumber(sgr, (foreground >= 8 ? 90 : 30) + AnsiColour(foreground));
  sgr += ';';
  AppendNumber(sgr, 40 + AnsiColour(background));
  if ((attribute & 0x80) != 0) sgr += ";5";
  sgr += 'm';
  return sgr;
}

AnsiDisplay::AnsiDisplay(TerminalDevice& terminal, Clock& clock, const GlyphEncoding& glyphs)
    : terminal_(terminal), clock_(clock), glyphs_(glyphs) {
  terminal_.SetRestoreSequence(std::string(kAnsiRestoreSequence));
}

void AnsiDisplay::OnGlyph(uint8_t character, uint8_t attribute) {
  if (finished_ || mode_ != Mode::kStream) return;
  SelectAttribute(attribute);
  out_ += glyphs_.Of(character);
  if (out_.size() >= kStreamBufferLimit) SendPending();
}

void AnsiDisplay::OnControl(uint8_t byte) {
  if (finished_) return;
  // Once the screen is anchored only the bell has a meaning of its own on the terminal.
  if (mode_ == Mode::kAnchored && byte != kBell) return;
  out_ += static_cast<char>(byte);
  if (out_.size() >= kStreamBufferLimit) SendPending();
}

void AnsiDisplay::Flush(const TextScreen& screen) {
  if (finished_) return;
  if (HasWork(screen)) DrawFrame(screen);
}

void AnsiDisplay::Finish(const TextScreen& screen) {
  if (finished_) return;
  DrawFrame(screen);
  finished_ = true;
  terminal_.Restore();
}

void AnsiDisplay::DrawFrame(const TextScreen& screen) {
  last_frame_ = clock_.Now();
  if (screen.Anchored()) {
    const TerminalSize size = terminal_.Size();
    if (mode_ == Mode::kStream || size != shown_size_) {
      // From here on the screen's rows are the terminal's top rows; nothing on the terminal
      // is known any more, so everything is painted.
      out_ += "\x1b[0m\x1b[H\x1b[2J\x1b[?7l";
      terminal_attribute_.reset();
      terminal_cursor_ = CursorPosition{0, 0};
      mode_ = Mode::kAnchored;
      shown_size_ = size;
      DrawCells(screen, Paint::kEveryCell);
      if (SmallerThanTheScreen(size)) DrawSizeNote();
      PlaceCursor(screen);
    } else if (screen.Version() != drawn_version_) {
      DrawCells(screen, Paint::kChangedCells);
      PlaceCursor(screen);
    }
    drawn_version_ = screen.Version();
  }
  SendPending();
}

void AnsiDisplay::DrawSizeNote() {
  const std::string note = "This screen needs 80x25; the terminal is " +
                           std::to_string(shown_size_.columns) + "x" +
                           std::to_string(shown_size_.rows) + ".";
  MoveTo({shown_size_.rows - 1, 0});
  SelectAttribute(kNoteAttribute);
  const size_t columns = static_cast<size_t>(std::max(shown_size_.columns, 1));
  // One column short of the edge, where autowrap is off and the cursor would stay.
  const std::string shown = note.substr(0, columns - 1);
  out_ += shown + "\x1b[K";
  terminal_cursor_.reset();
}

void AnsiDisplay::DrawCells(const TextScreen& screen, Paint paint) {
  const int rows = ShownRows(shown_size_);
  const int columns = std::min(TextScreen::kColumns, shown_size_.columns);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const Cell& cell = screen.At(row, column);
      Cell& shown = shown_[static_cast<size_t>(row * TextScreen::kColumns + column)];
      if (paint == Paint::kChangedCells && shown == cell) continue;
      MoveTo({row, column});
      SelectAttribute(cell.attribute);
      out_ += glyphs_.Of(cell.character);
      shown = cell;
      // With autowrap off the cursor stays on the terminal's last column.
      if (column + 1 < shown_size_.columns) {
        terminal_cursor_ = CursorPosition{row, column + 1};
      } else {
        terminal_cursor_.reset();
      }
    }
  }
}

void AnsiDisplay::PlaceCursor(const TextScreen& screen) {
  const CursorPosition cursor = screen.Cursor();
  MoveTo({std::clamp(cursor.row, 0, std::max(shown_size_.rows, 1) - 1),
          std::clamp(cursor.column, 0, std::max(shown_size_.columns, 1) - 1)});
}

void AnsiDisplay::MoveTo(CursorPosition position) {
  if (terminal_cursor_ == position) return;
  if (terminal_cursor_.has_value() && terminal_cursor_->row == position.row &&
      terminal_cursor_->column < position.column) {
    // Forward on the same row is shorter than an absolute move.
    out_ += "\x1b[";
    const int distance = position.column - terminal_cursor_->column;
    if (distance > 1) AppendNumber(out_, distance);
    out_ += 'C';
  } else {
    out_ += "\x1b[";
    AppendNumber(out_, position.row + 1);
    out_ += ';';
    AppendNumber(out_, position.column + 1);
    out_ += 'H';
  }
  terminal_cursor_ = position;
}

void AnsiDisplay::SelectAttribute(uint8_t attribute) {
  if (terminal_attribute_ == attribute) return;
  out_ += SgrFor(attribute);
  terminal_attribute_ = attribute;
}

void AnsiDisplay::SendPending() {
  if (out_.empty()) return;
  terminal_.Write(out_);
  out_.clear();
}

}  // namespace board
