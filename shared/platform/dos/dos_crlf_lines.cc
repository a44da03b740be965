// SPDX-License-Identifier: MIT
// Lines found by their CRs: the runtime's memchr is one string instruction, which costs a
// 16-bit processor (and DOSBox) far less per byte than a count.
#include "channels.h"

namespace board {

CrLfLines LeadingCrLfLines(std::string_view text) { return CrLfLinesByReturns(text); }

}  // namespace board
