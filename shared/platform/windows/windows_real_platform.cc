// SPDX-License-Identifier: MIT
#include <windows.h>

#include <memory>

#include "keys/real_clock.h"
#include "program/platform.h"
#include "screen/log_display.h"
#include "windows_command_line.h"
#include "windows_console.h"
#include "windows_key_source.h"
#include "windows_standard_streams.h"
#include "windows_text.h"

namespace board {

namespace {

// Standard error, where a run leaves its log lines, or without a console its last screen.
class StandardErrorSink : public ByteSink {
 public:
  void Write(std::string_view bytes) override {
    (void)WriteStandardText(GetStdHandle(STD_ERROR_HANDLE), bytes);
  }
};

// The log of the last screen together with the sink it writes to.
class StandardErrorLog : private StandardErrorSink, public LogDisplay {
 public:
  StandardErrorLog() : LogDisplay(static_cast<StandardErrorSink&>(*this)) {}
};

EnvironmentBlock EnvironmentAtStart() {
  EnvironmentBlock environment;
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return environment;
  for (const wchar_t* entry = block; *entry != L'\0';) {
    const std::wstring_view text(entry);
    // The block starts with entries such as "=C:=C:\BBS" that hold each drive's directory.
    if (text.front() != L'=') environment.push_back(BytesFromWide(text));
    entry += text.size() + 1;
  }
  FreeEnvironmentStringsW(block);
  return environment;
}

}  // namespace

Platform MakeRealPlatform(int /*argc*/, char** /*argv*/) {
  Clock& clock = RealClock();
  std::unique_ptr<Display> display;
  std::unique_ptr<ScreenContents> screen_at_start;
  TerminalPresence terminal = TerminalPresence::kNoTerminal;
  if (std::unique_ptr<WindowsConsoleDisplay> console = WindowsConsoleDisplay::Open(clock)) {
    terminal = TerminalPresence::kTerminal;
    // The console's cells and cursor, so that the output goes on where it was.
    screen_at_start = std::make_unique<ScreenContents>(console->Starting());
    display = std::move(console);
    // A standard error sent away from the console (a file, a pipe) is a log: it gets the
    // run's line too. Such a run is a batch or a scheduled task, whose console no one may see
    // (a task's window can be hidden): its waits are bounded.
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (error != nullptr && error != INVALID_HANDLE_VALUE && !GetConsoleMode(error, &mode)) {
      display = std::make_unique<ScreenAndLogDisplay>(std::move(display),
                                                      std::make_unique<StandardErrorSink>());
      terminal = TerminalPresence::kTerminalWithLog;
    }
  } else {
    display = std::make_unique<StandardErrorLog>();
  }
  return Platform{RealFileSystem(),
                  RealReplacer(),
                  clock,
                  std::move(display),
                  std::make_unique<WindowsKeySource>(clock),
                  EnvironmentAtStart(),
                  ArgumentsOf(GetCommandLineW()),
                  std::move(screen_at_start),
                  terminal};
}

}  // namespace board
