// SPDX-License-Identifier: MIT
#pragma once

// The keyboard of the DOS programs: the BIOS type-ahead buffer for Pause, DOS direct
// console input (standard input, so a redirection feeds it) for ReadKey.
#include <chrono>
#include <cstddef>
#include <string>

#include "keys/clock.h"
#include "keys/key_source.h"

namespace board::dos {

// Keys as DOS hands them; waits idle the processor (hlt) until the next interrupt.
class DosKeySource final : public KeySource {
 public:
  // Times its waits on `clock`, which must outlive it.
  explicit DosKeySource(Clock& clock) : clock_(clock) {}

  InputReady WaitForInput(KeyInput input, std::chrono::nanoseconds timeout) override;
  std::string ReadStandardInput(size_t limit) override;
  // Empties the type-ahead buffer.
  void DiscardTyped() override;
  // DOS hands over bytes: an extended key is 00h and its scan code.
  StandardInputKind StandardInput() const override { return StandardInputKind::kPlainBytes; }
  // Direct console input never checks for Ctrl-C, so it is a key anyway.
  void SetCtrlC(CtrlC) override {}

 private:
  Clock& clock_;
};

}  // namespace board::dos
