// SPDX-License-Identifier: MIT
#include <errno.h>
#include <time.h>

#include "keys/real_clock.h"

namespace board {

namespace {

class MonotonicClock : public Clock {
 public:
  std::chrono::nanoseconds Now() override {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
  }

  // The same clock as of the last timer tick (10 ms ago at most), at an eighth of the cost.
  std::chrono::nanoseconds CoarseNow() override {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
  }

  void SleepFor(std::chrono::nanoseconds duration) override {
    if (duration <= std::chrono::nanoseconds::zero()) return;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    timespec remaining{};
    remaining.tv_sec = static_cast<time_t>(seconds.count());
    remaining.tv_nsec = static_cast<long>((duration - seconds).count());
    // A signal that interrupts the sleep does not shorten it.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
  }
};

}  // namespace

Clock& RealClock() {
  static MonotonicClock clock;
  return clock;
}

}  // namespace board
