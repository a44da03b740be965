// SPDX-License-Identifier: MIT
#include "bios_clock.h"

#include "bios_data.h"
#include "far_memory.h"
#include "keys/keyboard.h"

namespace board::dos {

std::chrono::nanoseconds BiosClock::Now() {
  // Both words with interrupts off, so that the timer interrupt cannot carry between them.
  DisableInterrupts();
  const uint32_t count = TimerTicksLong();
  EnableInterrupts();
  return TimerTickStart(ticks_.Advance(count));
}

void BiosClock::SleepFor(std::chrono::nanoseconds duration) {
  const std::chrono::nanoseconds end = Now() + duration;
  while (Now() < end) IdleUntilInterrupt();
}

}  // namespace board::dos
