// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "keys/clock.h"
#include "keys/key_source.h"
#include "posix_terminal.h"

namespace board {

// The keys of a POSIX process: the controlling terminal, the one the screen is drawn on, is
// the keyboard that Pause watches and ReadKey reads (its key sequences decoded). Standard
// input is never read: a pipe or file there (a script's list of names) holds no keys. The
// terminal is put in raw mode for the run when the process is in its foreground; the
// terminal's restore path (Restore, exit, the terminating signals) puts it back, and so does
// the source's end. A terminal that is not in raw mode is no keyboard.
class PosixKeySource : public KeySource {
 public:
  // Reads keys from `terminal` (nullptr when the process has none), timing waits on `clock`,
  // which must outlive the source.
  PosixKeySource(std::shared_ptr<PosixTerminal> terminal, Clock& clock);
  // Puts the terminal's modes back as found.
  ~PosixKeySource() override;
  PosixKeySource(const PosixKeySource&) = delete;
  PosixKeySource& operator=(const PosixKeySource&) = delete;

  InputReady WaitForInput(KeyInput input, std::chrono::nanoseconds timeout) override;
  std::string ReadStandardInput(size_t limit) override;
  void DiscardTyped() override;
  StandardInputKind StandardInput() const override { return standard_input_; }
  void SetCtrlC(CtrlC mode) override;

 private:
  std::shared_ptr<PosixTerminal> terminal_;
  Clock& clock_;
  // The terminal's descriptor while it is the keyboard (in raw mode), else -1.
  int keyboard_fd_ = -1;
  StandardInputKind standard_input_ = StandardInputKind::kPlainBytes;
};

}  // namespace board
