// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "program_options.h"

namespace board {

// Reads the stamper's options (--help, --version, "--"); its operands are ignored.
[[nodiscard]] OptionReading ReadStamperCommandLine(const std::vector<std::string>& arguments);

// The stamper's --help text.
extern const std::string_view kStamperUsage;

}  // namespace board
