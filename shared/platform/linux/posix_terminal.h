// SPDX-License-Identifier: MIT
#pragma once

#include <termios.h>

#include <memory>
#include <string>
#include <string_view>

#include "screen/terminal_device.h"

namespace board {

// Writes all of `bytes` to a descriptor, going on after partial writes and interruptions.
// Returns false when the descriptor refuses them. Async-signal-safe.
[[nodiscard]] bool WriteAllToDescriptor(int fd, std::string_view bytes);

// How the terminal's input behaves.
enum class KeyboardMode {
  kAsFound,           // the modes the terminal had when it was opened
  kRaw,               // each key at once, no echo; Ctrl-C, Ctrl-\ and Ctrl-Z still signal
  kRawWithoutSignals  // the same, and those keys arrive as bytes
};

// The process's controlling terminal, opened as /dev/tty (standard output is never used, so
// a redirected standard output receives none of the screen). It keeps the terminal modes as
// found at open and puts them back, after writing the restore sequence, on Restore, at exit
// and when a signal ends the program (SIGINT, SIGTERM, SIGHUP, SIGQUIT, an abort, a fault).
class PosixTerminal : public TerminalDevice {
 public:
  // Opens the controlling terminal, or returns nullptr when the process has none. Only the
  // first terminal open at a time is restored by the signal handlers and at exit.
  [[nodiscard]] static std::unique_ptr<PosixTerminal> Open();

  // Restores the terminal and closes it.
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  void Write(std::string_view bytes) override;
  TerminalSize Size() override;
  void Restore() override;
  // Sequences longer than kMaxRestoreSequence bytes are cut there.
  void SetRestoreSequence(std::string bytes) override;

  // The longest restore sequence kept.
  static constexpr size_t kMaxRestoreSequence = 256;

  // Sets the input modes, from those found at open (output is left as it was). Refused, and
  // false, once restored or when the modes could not be read or set.
  [[nodiscard]] bool SetKeyboardMode(KeyboardMode mode);

  // The terminal's descriptor, for reading keys.
  [[nodiscard]] int Descriptor() const;

  // What a restore needs, kept where a signal handler can reach it.
  struct RestoreState;

 private:
  explicit PosixTerminal(std::unique_ptr<RestoreState> state);

  std::unique_ptr<RestoreState> state_;
};

}  // namespace board
