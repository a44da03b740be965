// SPDX-License-Identifier: MIT
#include "tick_count.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace board::dos {
namespace {

// Gives each row's readings in order to a fresh TickCount and compares only the total after the
// last reading.
TEST(TickCountTest, GrowsFromTheFirstReadingAcrossMidnight) {
  struct Case {
    const char* name;
    std::vector<uint32_t> readings;
    int64_t total;
  };
  // The first reading only sets the base. In the midnight row the steps are 1, then 0 + 1800B0h -
  // 1800AFh = 1, then 3, so 5.
  const Case cases[] = {
      {"the first reading is zero", {12345}, 0},
      {"ticks add up", {100, 101, 150, 150}, 50},
      {"past the low word", {0xFFFE, 0x10003}, 5},
      {"midnight starts the count again", {kTicksPerDay - 2, kTicksPerDay - 1, 0, 3}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TickCount ticks;
    int64_t total = -1;
    for (const uint32_t reading : c.readings) total = ticks.Advance(reading);
    EXPECT_EQ(total, c.total);
  }
}

}  // namespace
}  // namespace board::dos
