#pragma once

#include <chrono>

namespace board {

// A monotonic clock behind a seam, so that tests run on scripted time.
class Clock {
 public:
  virtual ~Clock() = default;
  // Time since an arbitrary fixed point.
  [[nodiscard]] virtual std::chrono::nanoseconds Now() = 0;
  // Sleeps for about `duration` (tests advance their scripted time instead).
  virtual void SleepFor(std::chrono::nanoseconds duration) = 0;
};

}  // namespace board
