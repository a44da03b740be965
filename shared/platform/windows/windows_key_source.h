// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <string>

#include "keys/clock.h"
#include "keys/key_source.h"

namespace board {

// The keys of a Windows console process: the console's input events (CONIN$) are the keyboard
// that Pause watches and ReadKey reads, turned into DOS keys as they are taken. A redirected
// standard input (a script's file or pipe) is never read. Keys reach the reader as DOS gives
// them (00h and a scan code for extended keys), so they count as plain bytes. The console's
// input mode is changed for the run (no line editing,
// no echo, no mouse or window events) and put back by the source's end, or by a console
// control handler when Ctrl-C, Ctrl-Break or closing the window ends the process.
class WindowsKeySource : public KeySource {
 public:
  // Reads the console's keys, timing waits on `clock`, which must outlive the source.
  explicit WindowsKeySource(Clock& clock);
  ~WindowsKeySource() override;
  WindowsKeySource(const WindowsKeySource&) = delete;
  WindowsKeySource& operator=(const WindowsKeySource&) = delete;

  InputReady WaitForInput(KeyInput input, std::chrono::nanoseconds timeout) override;
  std::string ReadStandardInput(size_t limit) override;
  void DiscardTyped() override;
  StandardInputKind StandardInput() const override { return StandardInputKind::kPlainBytes; }
  void SetCtrlC(CtrlC mode) override;

 private:
  // Takes the console's waiting input events without blocking, keeping their DOS keys.
  void TakeConsoleEvents();
  [[nodiscard]] InputReady WaitForConsole(std::chrono::nanoseconds timeout);

  Clock& clock_;
  // CONIN$ while the process has a console, else nullptr.
  void* console_input_ = nullptr;
  unsigned long found_mode_ = 0;
  unsigned long run_mode_ = 0;
  // DOS keys of console events taken and not read yet.
  std::string typed_;
};

}  // namespace board
