// SPDX-License-Identifier: MIT
// A test program for the console backend: leaves a line on the console as an earlier program
// would, starts the display and the text screen from the console, draws cells in colours,
// places the cursor, sounds the bell, then waits for a key and shows what it read as hex.
// Ctrl-C is a key, unless the argument is --ctrl-c-interrupts.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "keys/real_clock.h"
#include "screen/text_screen.h"
#include "windows_console.h"
#include "windows_key_source.h"

namespace {

constexpr int kNoConsole = 2;

}  // namespace

int main(int argc, char** argv) {
  const bool ctrl_c_interrupts = argc > 1 && std::string(argv[1]) == "--ctrl-c-interrupts";
  using board::TextScreen;
  HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD written = 0;
  if (out != INVALID_HANDLE_VALUE) WriteConsoleW(out, L"C:\\BBS>probe\r\n", 14, &written, nullptr);

  board::Clock& clock = board::RealClock();
  std::unique_ptr<board::WindowsConsoleDisplay> opened = board::WindowsConsoleDisplay::Open(clock);
  if (!opened) {
    std::fprintf(stderr, "console_probe: no console\n");
    return kNoConsole;
  }
  board::WindowsConsoleDisplay& display = *opened;
  board::WindowsKeySource keys(clock);
  if (!ctrl_c_interrupts) keys.SetCtrlC(board::CtrlC::kIsAKey);

  TextScreen screen;
  const board::ScreenContents& starting = display.Starting();
  screen.StartFrom(starting);
  screen.WriteCells(starting.cursor.row, 0, "\xC9\xCD\xBB waiting \xF0", 0x1E);
  screen.WriteCell(24, 79, 'Z', 0xCF);
  screen.SetCursor({starting.cursor.row + 1, 10});
  display.Flush(screen);
  // The bell must leave the cells and the cursor as they are.
  display.OnControl(0x07);

  std::string key;
  if (keys.WaitForInput(board::KeyInput::kTerminal, std::chrono::seconds(10)) ==
      board::InputReady::kReadable) {
    key = keys.ReadStandardInput(2);
  }
  std::string shown = "key:";
  for (const char c : key) {
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02X", static_cast<unsigned char>(c));
    shown += hex;
  }
  screen.WriteCells(starting.cursor.row + 2, 0, shown, 0x07);
  display.Finish(screen);
  return 0;
}
