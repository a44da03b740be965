#pragma once

#include <string>
#include <vector>

namespace board {

// The command tail as DOS hands it over: the arguments joined by single blanks, with leading
// blanks and tabs skipped.
[[nodiscard]] std::string CommandTail(const std::vector<std::string>& arguments);

// Upper-cases the letters a to z in place; every other byte stays as it is.
void UpperCase(std::string& text);

}  // namespace board
