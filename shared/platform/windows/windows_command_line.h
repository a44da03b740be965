// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace board {

// The words of a command line after the program's name, split as the C runtime splits them
// (blanks between words, quotes around blanks, backslashes before a quote), in the OEM code
// page.
[[nodiscard]] std::vector<std::string> ArgumentsOf(const wchar_t* command_line);

}  // namespace board
