// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "program/entry_layout.h"
#include "program/layer.h"

namespace board {

// The value of the first entry named exactly `name` (case included), untrimmed; empty when
// there is none.
[[nodiscard]] std::string EnvironmentValue(const EnvironmentBlock& environment,
                                           std::string_view name);

// Answers the options in `arguments`, or stamps the node's upload description in the current
// directory; returns the exit code.
[[nodiscard]] int RunStamper(Layer& layer, const EnvironmentBlock& environment,
                             const std::vector<std::string>& arguments = {});

}  // namespace board
