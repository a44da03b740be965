// SPDX-License-Identifier: MIT
// DOS's own error numbers are the seam's: there are no other words for them than the
// layer's DosErrorText.
#include "program/failure_causes.h"

namespace board {

std::string SystemReason(DosErrorNumber /*dos_error*/) { return {}; }

}  // namespace board
