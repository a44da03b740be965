// SPDX-License-Identifier: MIT
#pragma once

namespace board {

// The widest vector unit that both the processor and its system offer the programs.
enum class VectorUnit { kNone, kSse2, kAvx2 };

// The widest vector unit of the processor the program runs on, found once, the first time:
// from the C library where it tells what it found at its start, else with the three
// questions to the processor that tell. The compiler's runtime check would ask the processor
// about every feature it knows, at every start: each question leaves a virtual machine for
// its host, which made that most of a short run's own time.
[[nodiscard]] VectorUnit WidestVectorUnit();

}  // namespace board
