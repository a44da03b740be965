#pragma once

#include <string>
#include <vector>

#include "layer.h"
#include "listing_replacement.h"

namespace board {

// Cleans the DIR listing named by the arguments, replaces it by the cleaned copy and returns
// the exit code. Tests shorten the retry countdown with `pace`.
[[nodiscard]] int RunCleaner(Layer& layer, const std::vector<std::string>& arguments,
                             const CountdownPace& pace = kBoardPace);

}  // namespace board
