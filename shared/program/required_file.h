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
// missing.
[[nodiscard]] FilePresence RequireFile(FileHelpers& helpers, std::string_view name);

}  // namespace board
