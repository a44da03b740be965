#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "layer.h"

namespace board {

// The 45-character warning the stamper puts after column 32 of a description's first line;
// both "≡" are the byte F0h.
inline constexpr std::string_view kWarningStamp =
    " \xF0 WARNING: NEW UPLOAD HAS NOT BEEN SCANNED \xF0";

// The environment a program was started with: NAME=value entries in their stored order.
using EnvironmentBlock = std::vector<std::string>;

// The value of the first entry named exactly `name` (case included), untrimmed; empty when
// there is none.
[[nodiscard]] std::string EnvironmentValue(const EnvironmentBlock& environment,
                                           std::string_view name);

// Answers the options in `arguments`, or stamps the node's upload description in the current
// directory; returns the exit code.
[[nodiscard]] int RunStamper(Layer& layer, const EnvironmentBlock& environment,
                             const std::vector<std::string>& arguments = {});

}  // namespace board
