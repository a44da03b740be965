// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include "screen/console.h"

namespace board {

// The screen both programs show when the file they need is missing: "Required File
// Missing!" on row 8 in bright white, `detail` on row 10 in yellow, "Program Aborted!" on
// row 13 in light red, the cursor left on row 16 and the colour light grey again.
void ShowMissingFileScreen(Console& console, std::string_view detail);

}  // namespace board
