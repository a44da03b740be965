// SPDX-License-Identifier: MIT
#include "windows_console.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace board {

namespace {

// Draws on and reads back the process's console through one CONOUT$ handle. Opening the surface
// fixes the window's top-left cell and its size, and later cell transfers and cursor moves add
// that origin to positions counted from the window, so a window scrolled or resized afterwards is
// not followed. Cells cross to and from the console as CHAR_INFO arrays, row by row.
CHAR_INFO ToCharInfo(const ConsoleCell& cell) {
  CHAR_INFO info{};
  info.Char.UnicodeChar = static_cast<WCHAR>(cell.character);
  info.Attributes = cell.attribute;
  return info;
}

}  // namespace

std::unique_ptr<WindowsConsoleSurface> WindowsConsoleSurface::Open() {
  HANDLE handle =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(handle, &info) == 0) {
    // No surface owns the handle yet, so it is closed here by hand.
    CloseHandle(handle);
    return nullptr;
  }
  // The window's bounds are inclusive, hence the + 1: Top 10 and Bottom 34 make 25 rows.
  const ConsoleArea area{
      std::clamp(info.srWindow.Bottom - info.srWindow.Top + 1, 0, TextScreen::kRows),
      std::clamp(info.srWindow.Right - info.srWindow.Left + 1, 0, TextScreen::kColumns)};
  return std::unique_ptr<WindowsConsoleSurface>(
      new WindowsConsoleSurface(handle, info.srWindow.Left, info.srWindow.Top, area));
}

WindowsConsoleSurface::WindowsConsoleSurface(void* handle, int left, int top, ConsoleArea area)
    : handle_(handle), left_(left), top_(top), area_(area) {}

WindowsConsoleSurface::~WindowsConsoleSurface() { CloseHandle(handle_); }

void WindowsConsoleSurface::ReadCells(std::span<ConsoleCell> cells) {
  // Blanking first leaves default cells wherever the read below fills nothing: an empty area, a
  // failed read or a span longer than the area.
  std::fill(cells.begin(), cells.end(), ConsoleCell{});
  if (area_.rows == 0 || area_.columns == 0) return;
  std::vector<CHAR_INFO> read(static_cast<size_t>(area_.rows * area_.columns));
  SMALL_RECT region{static_cast<SHORT>(left_), static_cast<SHORT>(top_),
                    static_cast<SHORT>(left_ + area_.columns - 1),
                    static_cast<SHORT>(top_ + area_.rows - 1)};
  if (ReadConsoleOutputW(handle_, read.data(),
                         COORD{static_cast<SHORT>(area_.columns), static_cast<SHORT>(area_.rows)},
                         COORD{0, 0}, &region) == 0) {
    return;  // an unreadable console counts as blank
  }
  // Cells are packed by the area's own width: in a window 60 columns wide, cells[60] is the first
  // cell of the second row.
  for (size_t i = 0; i < read.size() && i < cells.size(); ++i) {
    cells[i] = ConsoleCell{static_cast<char16_t>(read[i].Char.UnicodeChar), read[i].Attributes};
  }
}

CursorPosition WindowsConsoleSurface::ReadCursor() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(handle_, &info) == 0) return {};
  // The inner max keeps the upper bound at 0 for an empty area, since std::clamp needs a bound no
  // lower than 0.
  return CursorPosition{
      std::clamp(info.dwCursorPosition.Y - top_, 0, std::max(area_.rows - 1, 0)),
      std::clamp(info.dwCursorPosition.X - left_, 0, std::max(area_.columns - 1, 0))};
}

// The cells must number row_count times the area's columns, as the console reads that many from
// the array. With top_ 10, first_row 3 and row_count 2, buffer rows 13 to 14 are written.
void WindowsConsoleSurface::WriteRows(int first_row, int row_count,
                                      std::span<const ConsoleCell> cells) {
  std::vector<CHAR_INFO> out(cells.size());
  std::transform(cells.begin(), cells.end(), out.begin(), ToCharInfo);
  SMALL_RECT region{static_cast<SHORT>(left_), static_cast<SHORT>(top_ + first_row),
                    static_cast<SHORT>(left_ + area_.columns - 1),
                    static_cast<SHORT>(top_ + first_row + row_count - 1)};
  // A console that refuses shows the old rows; the next frame does not know, as with a
  // terminal that drops bytes.
  (void)WriteConsoleOutputW(handle_, out.data(),
                            COORD{static_cast<SHORT>(area_.columns), static_cast<SHORT>(row_count)},
                            COORD{0, 0}, &region);
}

void WindowsConsoleSurface::PlaceCursor(CursorPosition position) {
  (void)SetConsoleCursorPosition(handle_, COORD{static_cast<SHORT>(left_ + position.column),
                                                static_cast<SHORT>(top_ + position.row)});
}

void WindowsConsoleSurface::Bell() {
  DWORD written = 0;
  (void)WriteConsoleW(handle_, L"\a", 1, &written, nullptr);
}

std::unique_ptr<WindowsConsoleDisplay> WindowsConsoleDisplay::Open(Clock& clock) {
  std::unique_ptr<WindowsConsoleSurface> surface = WindowsConsoleSurface::Open();
  if (!surface) return nullptr;
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<WindowsConsoleDisplay>(
      new WindowsConsoleDisplay(std::move(surface), clock));
}

}  // namespace board
