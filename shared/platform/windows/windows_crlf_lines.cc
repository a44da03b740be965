// SPDX-License-Identifier: MIT
// Lines counted in wide steps: the compiler makes vector instructions of the count.
#include "channels.h"

namespace board {

CrLfLines LeadingCrLfLines(std::string_view text) { return CrLfLinesByCount(text); }

}  // namespace board
