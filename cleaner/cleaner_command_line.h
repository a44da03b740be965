// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "program/program_options.h"

namespace board {

// The cleaner's command line, read.
struct CleanerCommandLine {
  // The options as read; its operands name the listing.
  OptionReading options;
  // --wait=SECONDS: how long a listing held open is retried before the run gives up.
  std::optional<int> wait_seconds;
  // --scanned=LIST: the list of the uploads that passed the scan, whose stamps alone go.
  std::optional<std::string> scanned_list;
};

// Reads the cleaner's options; a --wait that is not a whole number of seconds from 0 to
// kLongestWait, or a --scanned that names no list, is a usage error.
[[nodiscard]] CleanerCommandLine ReadCleanerCommandLine(const std::vector<std::string>& arguments);

// The cleaner's --help text.
extern const std::string_view kCleanerUsage;

// The listings the operands name, one each, with leading blanks and tabs skipped; an operand
// of blanks names none.
[[nodiscard]] std::vector<std::string> ListingNames(const std::vector<std::string>& operands);

// Upper-cases the letters a to z in place; every other byte stays as it is.
void UpperCase(std::string& text);

}  // namespace board
