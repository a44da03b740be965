// SPDX-License-Identifier: MIT
// The wide steps of a processor the build knows no wider vectors for: the portable ones.
#include "files/wide_steps.h"

namespace board {

const WideSteps* PlatformWideSteps() { return &PortableWideSteps(); }

}  // namespace board
