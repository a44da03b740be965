// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "listing_replacement.h"
#include "program/layer.h"

namespace board {

// Answers the options in the arguments, or cleans the DIR listing the other arguments name
// and replaces it by the cleaned copy; returns the exit code. Tests shorten the retry countdown
// with `pace`.
[[nodiscard]] int RunCleaner(Layer& layer, const std::vector<std::string>& arguments,
                             const CountdownPace& pace = kBoardPace);

}  // namespace board
