// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "fake_clock.h"
#include "keys/key_source.h"

namespace board {

// Keys typed at the terminal at scripted times of a FakeClock. A wait moves the clock on to
// the next key that arrives within it, or by the whole timeout, so that waits take no real
// time. Standard input is the terminal unless redirected.
class ScriptedKeySource : public KeySource {
 public:
  explicit ScriptedKeySource(FakeClock& clock) : clock_(clock) {}

  // Bytes that arrive at the terminal at `when` on the clock.
  void TypeAt(std::chrono::nanoseconds when, std::string bytes) {
    typed_.push_back({when, std::move(bytes)});
    std::stable_sort(typed_.begin(), typed_.end(),
                     [](const Typed& a, const Typed& b) { return a.when < b.when; });
  }
  // Bytes that arrive now.
  void Type(std::string bytes) { TypeAt(clock_.Now(), std::move(bytes)); }
  // Bytes that arrive at the terminal just before its `nth` read from now (1 for the next),
  // however little time passes between reads.
  void TypeAtRead(int nth, std::string bytes) {
    typed_at_reads_.push_back({reads_ + nth, std::move(bytes)});
  }
  // Standard input becomes a file with these bytes.
  void RedirectStandardInput(std::string bytes) {
    redirected_ = true;
    file_ = std::move(bytes);
  }
  // The run has no terminal: nothing typed arrives, and waits on it end at once.
  void RemoveTerminal() { has_terminal_ = false; }

  InputReady WaitForInput(KeyInput input, std::chrono::nanoseconds timeout) override {
    ctrl_c_while_waiting.push_back(ctrl_c);
    if (input == KeyInput::kStandardInput && redirected_) {
      return file_.empty() ? InputReady::kNever : InputReady::kReadable;
    }
    if (!has_terminal_) return InputReady::kNever;
    Arrive();
    if (!arrived_.empty()) return InputReady::kReadable;
    const std::chrono::nanoseconds now = clock_.Now();
    if (!typed_.empty() && typed_.front().when - now <= timeout) {
      clock_.Advance(typed_.front().when - now);
      Arrive();
      return InputReady::kReadable;
    }
    clock_.Advance(timeout);
    return InputReady::kTimedOut;
  }

  std::string ReadStandardInput(size_t limit) override {
    ctrl_c_while_waiting.push_back(ctrl_c);
    std::string& source = redirected_ ? file_ : arrived_;
    if (!redirected_) {
      ++reads_;
      for (const TypedAtRead& typed : typed_at_reads_) {
        if (typed.read == reads_ && has_terminal_) arrived_ += typed.bytes;
      }
      Arrive();
    }
    const size_t length = std::min(limit, source.size());
    std::string bytes = source.substr(0, length);
    source.erase(0, length);
    return bytes;
  }

  void DiscardTyped() override {
    Arrive();
    discarded += arrived_;
    arrived_.clear();
  }

  StandardInputKind StandardInput() const override {
    return redirected_ ? StandardInputKind::kPlainBytes : StandardInputKind::kTerminal;
  }

  void SetCtrlC(CtrlC mode) override { ctrl_c = mode; }

  // What Ctrl-C does now.
  CtrlC ctrl_c = CtrlC::kInterrupts;
  // What Ctrl-C did at each wait and read.
  std::vector<CtrlC> ctrl_c_while_waiting;
  // Every byte DiscardTyped threw away.
  std::string discarded;

 private:
  struct Typed {
    std::chrono::nanoseconds when;
    std::string bytes;
  };
  struct TypedAtRead {
    int read;  // the terminal read it arrives at, counted from the first
    std::string bytes;
  };

  // Moves what was typed by now into the terminal's queue.
  void Arrive() {
    if (!has_terminal_) return;
    while (!typed_.empty() && typed_.front().when <= clock_.Now()) {
      arrived_ += typed_.front().bytes;
      typed_.erase(typed_.begin());
    }
  }

  FakeClock& clock_;
  std::vector<Typed> typed_;
  std::vector<TypedAtRead> typed_at_reads_;
  int reads_ = 0;
  std::string arrived_;
  bool has_terminal_ = true;
  bool redirected_ = false;
  std::string file_;
};

}  // namespace board
