// SPDX-License-Identifier: MIT
#pragma once

#include "files/wide_steps.h"

namespace board {

// The wide steps built for SSE2, where the build's own baseline has no vectors and the
// processor has SSE2 (a 32-bit build on any x86 since the Pentium 4), else nullptr: the
// baseline's own build is then as wide.
[[nodiscard]] const WideSteps* Sse2WideSteps();

}  // namespace board
