#pragma once

#include <string>
#include <vector>

#include "layer.h"

namespace board {

// Cleans the DIR listing named by the arguments and returns the exit code.
[[nodiscard]] int RunCleaner(Layer& layer, const std::vector<std::string>& arguments);

}  // namespace board
