// SPDX-License-Identifier: MIT
#include "windows_key_source.h"

#include <windows.h>

#include <algorithm>
#include <array>

#include "console_key_events.h"

namespace board {

namespace {

using std::chrono::nanoseconds;

DWORD Milliseconds(nanoseconds duration) {
  const int64_t rounded_up = (duration.count() + 999'999) / 1'000'000;
  return static_cast<DWORD>(std::clamp<int64_t>(rounded_up, 0, INFINITE - 1));
}

ConsoleKeyEvent FromRecord(const KEY_EVENT_RECORD& key) {
  return ConsoleKeyEvent{key.bKeyDown != 0, key.wRepeatCount, key.wVirtualKeyCode,
                         static_cast<char16_t>(key.uChar.UnicodeChar), key.dwControlKeyState};
}

// The console input and its mode as found, for the control handler to put back when Ctrl-C,
// Ctrl-Break or closing the window ends the process (the mode belongs to the console, which
// the command prompt goes on using).
HANDLE restore_input = nullptr;
DWORD restore_mode = 0;

BOOL WINAPI RestoreModeOnExit(DWORD) {
  if (restore_input != nullptr) (void)SetConsoleMode(restore_input, restore_mode);
  return FALSE;  // the default handler ends the process
}

std::string TakeFront(std::string& from, size_t limit) {
  const size_t count = std::min(limit, from.size());
  std::string taken = from.substr(0, count);
  from.erase(0, count);
  return taken;
}

}  // namespace

WindowsKeySource::WindowsKeySource(Clock& clock) : clock_(clock) {
  HANDLE input =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD mode = 0;
  if (input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode) != 0) {
    console_input_ = input;
    found_mode_ = mode;
    run_mode_ = (mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                            ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT)) |
                ENABLE_PROCESSED_INPUT;
    restore_input = input;
    restore_mode = mode;
    (void)SetConsoleCtrlHandler(RestoreModeOnExit, TRUE);
    (void)SetConsoleMode(input, run_mode_);
  } else if (input != INVALID_HANDLE_VALUE) {
    CloseHandle(input);
  }
}

WindowsKeySource::~WindowsKeySource() {
  if (console_input_ == nullptr) return;
  (void)SetConsoleCtrlHandler(RestoreModeOnExit, FALSE);
  restore_input = nullptr;
  (void)SetConsoleMode(console_input_, found_mode_);
  CloseHandle(console_input_);
}

void WindowsKeySource::TakeConsoleEvents() {
  if (console_input_ == nullptr) return;
  std::array<INPUT_RECORD, 64> records{};
  while (true) {
    DWORD waiting = 0;
    if (PeekConsoleInputW(console_input_, records.data(), static_cast<DWORD>(records.size()),
                          &waiting) == 0 ||
        waiting == 0) {
      return;
    }
    // As many as the peek saw, so that the read cannot block.
    DWORD read = 0;
    if (ReadConsoleInputW(console_input_, records.data(), waiting, &read) == 0) return;
    for (DWORD i = 0; i < read; ++i) {
      if (records[i].EventType == KEY_EVENT)
        typed_ += DosKeyFor(FromRecord(records[i].Event.KeyEvent));
    }
  }
}

InputReady WindowsKeySource::WaitForConsole(nanoseconds timeout) {
  if (console_input_ == nullptr) return InputReady::kNever;
  const nanoseconds deadline = clock_.Now() + timeout;
  while (true) {
    TakeConsoleEvents();
    if (!typed_.empty()) return InputReady::kReadable;
    const nanoseconds left = deadline - clock_.Now();
    if (left <= nanoseconds::zero()) return InputReady::kTimedOut;
    // Any input event wakes the wait; events without a key are taken and the wait goes on.
    if (WaitForSingleObject(console_input_, Milliseconds(left)) == WAIT_FAILED) {
      return InputReady::kNever;
    }
  }
}

InputReady WindowsKeySource::WaitForInput(KeyInput /*input*/, nanoseconds timeout) {
  return WaitForConsole(timeout);
}

std::string WindowsKeySource::ReadStandardInput(size_t limit) {
  TakeConsoleEvents();
  return TakeFront(typed_, limit);
}

void WindowsKeySource::DiscardTyped() {
  typed_.clear();
  if (console_input_ != nullptr) (void)FlushConsoleInputBuffer(console_input_);
}

void WindowsKeySource::SetCtrlC(CtrlC mode) {
  if (console_input_ == nullptr) return;
  // Without processed input the console hands Ctrl-C over as a key event with 03h.
  run_mode_ = mode == CtrlC::kIsAKey ? (run_mode_ & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT))
                                     : (run_mode_ | ENABLE_PROCESSED_INPUT);
  (void)SetConsoleMode(console_input_, run_mode_);
}

}  // namespace board
