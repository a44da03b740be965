// SPDX-License-Identifier: MIT
#include "program/required_file.h"

namespace board {

FilePresence RequireFile(FileHelpers& helpers, std::string_view name) {
  if (helpers.FileExists(name)) return FilePresence::kPresent;
  // A look that failed for a reason of its own is no missing file.
  if (!name.empty() && helpers.LookFailed()) return FilePresence::kRefused;
  return FilePresence::kMissing;
}

}  // namespace board
