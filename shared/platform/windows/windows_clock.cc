// SPDX-License-Identifier: MIT
#include <windows.h>

#include <algorithm>

#include "keys/real_clock.h"

namespace board {

namespace {

// The performance counter: monotonic, unaffected by changes of the wall-clock time, and on
// every Windows since XP.
class PerformanceCounterClock : public Clock {
 public:
  PerformanceCounterClock() {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    frequency_ = frequency.QuadPart > 0 ? frequency.QuadPart : 1;
  }

  std::chrono::nanoseconds Now() override {
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    // Whole seconds and the rest apart, so that the product cannot overflow.
    const int64_t seconds = counter.QuadPart / frequency_;
    const int64_t rest = counter.QuadPart % frequency_;
    return std::chrono::seconds(seconds) +
           std::chrono::nanoseconds(rest * 1'000'000'000 / frequency_);
  }

  void SleepFor(std::chrono::nanoseconds duration) override {
    const std::chrono::nanoseconds deadline = Now() + duration;
    // Sleep may end early by up to a scheduler tick; sleep again for what is left.
    for (std::chrono::nanoseconds left = duration; left > std::chrono::nanoseconds::zero();
         left = deadline - Now()) {
      const int64_t milliseconds = (left.count() + 999'999) / 1'000'000;
      Sleep(static_cast<DWORD>(std::min<int64_t>(milliseconds, INFINITE - 1)));
    }
  }

 private:
  int64_t frequency_ = 1;
};

}  // namespace

Clock& RealClock() {
  static PerformanceCounterClock clock;
  return clock;
}

}  // namespace board
