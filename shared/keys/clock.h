// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

namespace board {

// A monotonic clock behind a seam, so that tests run on scripted time.
class Clock {
 public:
  virtual ~Clock() = default;
  // Time since an arbitrary fixed point.
  [[nodiscard]] virtual std::chrono::nanoseconds Now() = 0;
  // Now() as of a recent moment: never ahead of it, behind by a few milliseconds at most, and
  // cheap enough to ask at every change of the screen. A clock without such a source gives Now().
  [[nodiscard]] virtual std::chrono::nanoseconds CoarseNow() { return Now(); }
  // Sleeps for about `duration` (tests advance their scripted time instead).
  virtual void SleepFor(std::chrono::nanoseconds duration) = 0;
};

}  // namespace board
