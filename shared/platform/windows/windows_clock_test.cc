// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "keys/real_clock.h"

namespace board {
namespace {

using std::chrono::milliseconds;

TEST(WindowsClockTest, NeverGoesBackAndASleepLastsAtLeastItsDuration) {
  Clock& clock = RealClock();
  std::chrono::nanoseconds last = clock.Now();
  for (int i = 0; i < 1000; ++i) {
    const std::chrono::nanoseconds now = clock.Now();
    ASSERT_GE(now, last);
    last = now;
  }
  const std::chrono::nanoseconds before = clock.Now();
  clock.SleepFor(milliseconds(20));
  EXPECT_GE(clock.Now() - before, milliseconds(20));
  // Nothing to sleep for returns at once rather than sleeping a scheduler tick.
  clock.SleepFor(milliseconds(-5));
}

}  // namespace
}  // namespace board
