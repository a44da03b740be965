// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

#include "keys/clock.h"

namespace board {

// A clock whose time moves only when a test (or a sleep) moves it.
class FakeClock : public Clock {
 public:
  std::chrono::nanoseconds Now() override { return now_; }
  void SleepFor(std::chrono::nanoseconds duration) override { now_ += duration; }
  // Moves the time on.
  void Advance(std::chrono::nanoseconds duration) { now_ += duration; }

 private:
  std::chrono::nanoseconds now_{0};
};

}  // namespace board
