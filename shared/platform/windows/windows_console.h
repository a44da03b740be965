// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "console_cell_display.h"
#include "keys/clock.h"

namespace board {

// The process's console window as a surface for the cell display: CONOUT$, drawn on with
// WriteConsoleOutputW at the window's top-left 80 by 25 cells (fewer when the window is
// smaller). Owns its handle.
class WindowsConsoleSurface : public ConsoleSurface {
 public:
  // The console of the process, or nullptr when it has none (started by the Task Scheduler
  // or detached), so that the caller falls back to the log of the last screen.
  [[nodiscard]] static std::unique_ptr<WindowsConsoleSurface> Open();
  ~WindowsConsoleSurface() override;
  WindowsConsoleSurface(const WindowsConsoleSurface&) = delete;
  WindowsConsoleSurface& operator=(const WindowsConsoleSurface&) = delete;

  ConsoleArea Area() const override { return area_; }
  void ReadCells(std::span<ConsoleCell> cells) override;
  CursorPosition ReadCursor() override;
  void WriteRows(int first_row, int row_count, std::span<const ConsoleCell> cells) override;
  void PlaceCursor(CursorPosition position) override;
  void Bell() override;

 private:
  WindowsConsoleSurface(void* handle, int left, int top, ConsoleArea area);

  void* handle_;
  // The window's top-left cell in the screen buffer.
  int left_;
  int top_;
  ConsoleArea area_;
};

// Holds the console so that it is opened before, and closed after, the display drawing on it.
struct OwnedConsoleSurface {
  std::unique_ptr<WindowsConsoleSurface> surface;
};

// The cell display on the process's console, keeping the console open while it draws.
class WindowsConsoleDisplay : private OwnedConsoleSurface, public ConsoleCellDisplay {
 public:
  // The display on the process's console, timing frames by `clock` (which must outlive it),
  // or nullptr when the process has no console, so that the caller falls back to the log of
  // the last screen.
  [[nodiscard]] static std::unique_ptr<WindowsConsoleDisplay> Open(Clock& clock);

 private:
  WindowsConsoleDisplay(std::unique_ptr<WindowsConsoleSurface> console, Clock& clock)
      : OwnedConsoleSurface{std::move(console)}, ConsoleCellDisplay(*surface, clock) {}
};

}  // namespace board
