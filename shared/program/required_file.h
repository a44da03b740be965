// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include "files/file_helpers.h"

namespace board {

// Whether the file a program works on is there to be worked on.
enum class FilePresence {
  kPresent,
  kMissing,  // the program shows its missing-file screen
  kRefused,  // the look failed for another reason than a missing file: the helpers say why
};

// Looks for the file `name` a program needs. An empty name, which no look can find, is
// missing. Inline, as it was in each program: out of line the DOS cleaner outgrows its segment.
[[nodiscard]] inline FilePresence RequireFile(FileHelpers& helpers, std::string_view name) {
  if (helpers.FileExists(name)) return FilePresence::kPresent;
  // A look that failed for a reason of its own is no missing file.
  if (!name.empty() && helpers.LookFailed()) return FilePresence::kRefused;
  return FilePresence::kMissing;
}

}  // namespace board
