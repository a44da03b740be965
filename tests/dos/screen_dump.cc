// SPDX-License-Identifier: MIT
#include "screen_dump.h"

#include <cstdio>

namespace board {

namespace {

std::string Describe(const Cell& cell) {
  char text[32];
  // The hex value names the exact byte even when the character is outside 20h to 7Eh and appears
  // as '?', so control bytes never reach the message.
  std::snprintf(text, sizeof text, "%02X '%c' in %02X", cell.character,
                cell.character >= 0x20 && cell.character < 0x7F ? cell.character : '?',
                cell.attribute);
  return text;
}

}  // namespace

std::optional<ScreenDump> ScreenDump::Parse(std::string_view bytes) {
  // The accessors index without a bounds check, so the exact size of 4006 bytes, checked here, is
  // what keeps the trailer reads in range.
  if (bytes.size() != kBytes) return std::nullopt;
  return ScreenDump(bytes);
}

Cell ScreenDump::At(int row, int column) const {
  // Each cell is two bytes, character then attribute: row 1, column 3 gives (80 + 3) * 2 = 166,
  // with the attribute at 167. The caller must keep both positions in range.
  const auto index = static_cast<size_t>((row * kColumns + column) * 2);
  return {Byte(index), Byte(index + 1)};
}

std::string ScreenDump::RowText(int row) const {
  std::string text;
  for (int column = 0; column < kColumns; ++column) {
    text += static_cast<char>(At(row, column).character);
  }
  // On an all-blank row the search returns npos, and npos + 1 wraps to 0, so the whole text is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

CursorPosition ScreenDump::Cursor() const {
  return {Byte(kRows * kColumns * 2), Byte(kRows * kColumns * 2 + 1)};
}

std::vector<std::string> Differences(const ScreenDump& dump, const TextScreen& expected) {
  std::vector<std::string> differences;
  for (int row = 0; row < ScreenDump::kRows; ++row) {
    for (int column = 0; column < ScreenDump::kColumns; ++column) {
      const Cell actual = dump.At(row, column);
      const Cell wanted = expected.At(row, column);
      if (actual == wanted) continue;
      differences.push_back("row " + std::to_string(row + 1) + " column " +
                            std::to_string(column + 1) + ": " + Describe(actual) + ", expected " +
                            Describe(wanted));
    }
  }
  const CursorPosition cursor = dump.Cursor();
  // Of the six trailer bytes only the cursor is compared; a differing mode, column count, rows
  // byte or segment is not reported.
  if (cursor != expected.Cursor()) {
    differences.push_back("cursor at row " + std::to_string(cursor.row + 1) + " column " +
                          std::to_string(cursor.column + 1) + ", expected row " +
                          std::to_string(expected.Cursor().row + 1) + " column " +
                          std::to_string(expected.Cursor().column + 1));
  }
  return differences;
}

}  // namespace board
