// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace board {

// Where keys come from. Pause watches the keyboard itself (the terminal) while ReadKey reads
// what DOS calls standard input: on DOS a redirection feeds it; elsewhere it is the terminal
// the screen is drawn on, and a redirected standard input is never read.
enum class KeyInput {
  kTerminal,       // the terminal's own input
  kStandardInput,  // the input ReadKey reads
};

// What waiting for input found.
enum class InputReady {
  kReadable,  // bytes wait to be read
  kTimedOut,  // none came in the time
  kNever,     // none can come: no terminal, or the input ended
};

// How standard input's bytes are read.
enum class StandardInputKind {
  kTerminal,    // a terminal's key sequences, to be decoded
  kPlainBytes,  // a file or pipe: each byte is a character, as DOS reads them
};

// What Ctrl-C does at the terminal.
enum class CtrlC {
  kInterrupts,  // ends the program, the terminal restored on the way
  kIsAKey,      // arrives as the byte 03h (while the program waits for a key)
};

// The platform's keyboard as Pause and ReadKey need it. A scripted version moves a test clock
// instead of waiting, so that tests of waits take no real time.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // Waits up to `timeout` for bytes on `input`; a zero timeout only looks.
  [[nodiscard]] virtual InputReady WaitForInput(KeyInput input,
                                                std::chrono::nanoseconds timeout) = 0;
  // Reads up to `limit` bytes that wait on standard input, without blocking; empty when none
  // wait or the input ended.
  [[nodiscard]] virtual std::string ReadStandardInput(size_t limit) = 0;
  // Throws away what was typed at the terminal and not read yet.
  virtual void DiscardTyped() = 0;
  // What standard input is.
  [[nodiscard]] virtual StandardInputKind StandardInput() const = 0;
  // Sets what Ctrl-C does from now on.
  virtual void SetCtrlC(CtrlC mode) = 0;
};

// A run without a keyboard: no terminal, nothing on standard input.
class NoKeySource final : public KeySource {
 public:
  InputReady WaitForInput(KeyInput, std::chrono::nanoseconds) override {
    return InputReady::kNever;
  }
  std::string ReadStandardInput(size_t) override { return {}; }
  void DiscardTyped() override {}
  StandardInputKind StandardInput() const override { return StandardInputKind::kPlainBytes; }
  void SetCtrlC(CtrlC) override {}
};

// The one keyboard-less key source (it keeps no state).
[[nodiscard]] inline KeySource& NoKeys() {
  static NoKeySource none;
  return none;
}

}  // namespace board
