// SPDX-License-Identifier: MIT
#include "keys/keyboard.h"

#include "keys/keys.h"

namespace board {

namespace {

using std::chrono::nanoseconds;

constexpr int64_t kNanosecondsPerSecond = 1'000'000'000;
// The timer: kTicksPerCycle ticks in exactly kSecondsPerCycle seconds.
constexpr int64_t kTicksPerCycle = 1'193'182;
constexpr int64_t kSecondsPerCycle = 65'536;
constexpr int64_t kNanosecondsPerCycle = kSecondsPerCycle * kNanosecondsPerSecond;

// Pause(0) waits in slices this long (there is no end to wait for).
constexpr nanoseconds kUnlimitedSlice = std::chrono::hours(1);
// Bytes taken from a terminal standard input at a time.
constexpr size_t kReadLimit = 256;

// Makes Ctrl-C a key for as long as it lives.
class CtrlCAsKey {
 public:
  explicit CtrlCAsKey(KeySource& keys) : keys_(keys) { keys_.SetCtrlC(CtrlC::kIsAKey); }
  ~CtrlCAsKey() { keys_.SetCtrlC(CtrlC::kInterrupts); }
  CtrlCAsKey(const CtrlCAsKey&) = delete;
  CtrlCAsKey& operator=(const CtrlCAsKey&) = delete;

 private:
  KeySource& keys_;
};

}  // namespace

int64_t TimerTicksAt(nanoseconds time) {
  if (time.count() < 0) return 0;
  // Exact integer arithmetic: whole cycles, then the seconds and nanoseconds of the rest, so
  // that no product leaves 64 bits.
  const int64_t cycles = time.count() / kNanosecondsPerCycle;
  const int64_t rest = time.count() % kNanosecondsPerCycle;
  const int64_t seconds = rest / kNanosecondsPerSecond;
  const int64_t nanoseconds_left = rest % kNanosecondsPerSecond;
  const int64_t scaled = seconds * kTicksPerCycle;  // ticks x 65536 in the whole seconds
  const int64_t fraction =
      (scaled % kSecondsPerCycle) * kNanosecondsPerSecond + nanoseconds_left * kTicksPerCycle;
  return cycles * kTicksPerCycle + scaled / kSecondsPerCycle + fraction / kNanosecondsPerCycle;
}

nanoseconds TimerTickStart(int64_t tick) {
  if (tick <= 0) return nanoseconds(0);
  const int64_t cycles = tick / kTicksPerCycle;
  const int64_t scaled = (tick % kTicksPerCycle) * kSecondsPerCycle;  // seconds x 1193182
  const int64_t seconds = scaled / kTicksPerCycle;
  const int64_t rest = scaled % kTicksPerCycle;
  // Rounded up: the first whole nanosecond at which the tick has begun.
  const int64_t nanoseconds_left =
      (rest * kNanosecondsPerSecond + kTicksPerCycle - 1) / kTicksPerCycle;
  return nanoseconds(cycles * kNanosecondsPerCycle + seconds * kNanosecondsPerSecond +
                     nanoseconds_left);
}

Keyboard::Keyboard(Console& console, KeySource& keys, Clock& clock)
    : console_(console), keys_(keys), clock_(clock) {}

void Keyboard::Pause(int32_t seconds) {
  keys_.DiscardTyped();
  if (keys_.StandardInput() == StandardInputKind::kTerminal) pending_.clear();
  // From here on a key ends the wait: what is typed while the screen goes out counts.
  const CtrlCAsKey ctrl_c(keys_);
  console_.Flush();
  // Unsigned, so that the product wraps as the 16-bit one did.
  const auto ticks = static_cast<uint16_t>(static_cast<uint32_t>(seconds) * 18u);
  const nanoseconds end = TimerTickStart(TimerTicksAt(clock_.Now()) + ticks);
  while (true) {
    nanoseconds wait = kUnlimitedSlice;
    if (ticks != 0) {
      wait = end - clock_.Now();
      if (wait <= nanoseconds(0)) return;
    }
    switch (keys_.WaitForInput(KeyInput::kTerminal, wait)) {
      case InputReady::kReadable:
        return;
      case InputReady::kTimedOut:
        break;
      case InputReady::kNever:
        // No keyboard: only the time can end the wait, and a wait for a key ends at once.
        if (ticks != 0) clock_.SleepFor(end - clock_.Now());
        return;
    }
  }
}

std::string Keyboard::ReadKey() {
  const CtrlCAsKey ctrl_c(keys_);
  if (keys_.StandardInput() == StandardInputKind::kPlainBytes) {
    std::string key = keys_.ReadStandardInput(1);
    // DOS hands over an extended key as 00h and, when asked once more, its code.
    if (key.size() == 1 && key[0] == '\0') key += keys_.ReadStandardInput(1);
    return key;
  }
  InputWait wait = InputWait::kMoreMayFollow;
  bool more_announced = false;
  while (true) {
    const std::string arrived = keys_.ReadStandardInput(kReadLimit);
    pending_ += arrived;
    // Input that said it was readable and then gave nothing has ended.
    if (more_announced && arrived.empty()) wait = InputWait::kWaitPassed;
    more_announced = false;
    const DecodedKey decoded = DecodeKey(pending_, wait);
    if (decoded.consumed > 0) {
      pending_.erase(0, decoded.consumed);
      if (!decoded.key.empty()) return decoded.key;
      wait = InputWait::kMoreMayFollow;
      continue;
    }
    if (pending_.empty()) return {};
    // The bytes begin a key sequence: the rest may still be on its way.
    if (keys_.WaitForInput(KeyInput::kStandardInput, kEscapeWait) == InputReady::kReadable) {
      more_announced = true;
    } else {
      wait = InputWait::kWaitPassed;
    }
  }
}

}  // namespace board
