// SPDX-License-Identifier: MIT
#pragma once

// The BIOS tick count made into a count that only grows: the BIOS sets it back to 0 at
// midnight, after 1800B0h ticks.
#include <cstdint>

namespace board::dos {

// Ticks in a day, as the BIOS counts them before it starts again at 0.
inline constexpr uint32_t kTicksPerDay = 0x1800B0;

// Follows the BIOS count from reading to reading.
class TickCount {
 public:
  // The ticks since the first reading, given the count the BIOS shows now; a count lower than
  // the last means that midnight passed (a wait never lasts a day).
  int64_t Advance(uint32_t bios_count) {
    if (!started_) {
      last_ = bios_count;
      started_ = true;
    }
    const uint32_t passed =
        bios_count >= last_ ? bios_count - last_ : bios_count + kTicksPerDay - last_;
    last_ = bios_count;
    total_ += passed;
    return total_;
  }

 private:
  uint32_t last_ = 0;
  int64_t total_ = 0;
  bool started_ = false;
};

}  // namespace board::dos
