// SPDX-License-Identifier: MIT
#pragma once

#include "keys/clock.h"

namespace board {

// The machine's monotonic clock: unaffected by changes of the wall-clock time.
[[nodiscard]] Clock& RealClock();

}  // namespace board
