// SPDX-License-Identifier: MIT
#pragma once

// The clock of the DOS programs: the BIOS timer ticks, about 18.2 a second.
#include <chrono>

#include "keys/clock.h"
#include "tick_count.h"

namespace board::dos {

// Time as whole BIOS ticks since the first reading; waits idle the processor (hlt) until
// the timer interrupt has counted far enough.
class BiosClock final : public Clock {
 public:
  // The start of the current tick, in the layer's tick-to-time rule.
  std::chrono::nanoseconds Now() override;
  void SleepFor(std::chrono::nanoseconds duration) override;

 private:
  TickCount ticks_;
};

}  // namespace board::dos
