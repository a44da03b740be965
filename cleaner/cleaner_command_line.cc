// SPDX-License-Identifier: MIT
#include "cleaner_command_line.h"

#include <array>

namespace board {

namespace {

// Turns the raw arguments into a CleanerCommandLine and the operands into listing names.
// ReadOptions parses against the two value options declared here; the reader then picks the wait
// and the scanned list out of the result, and may still turn a run into a usage error. No state is
// kept between calls, so options.request has to be looked at before the other fields are used.
constexpr ValueOption kScannedOption{"scanned", "LIST"};
constexpr std::array<ValueOption, 2> kValueOptions = {kWaitOption, kScannedOption};

}  // namespace

const std::string_view kCleanerUsage =
    "Usage: zendup [OPTION]... LISTING...\n"
    "Removes the not-yet-scanned warnings that moktap stamped into each PCBoard\n"
    "DIR listing LISTING, keeps the old listing as LISTING.BAK and puts the\n"
    "cleaned copy in its place. Its own LISTING.BAK, LISTING.### and LISTING.JRN\n"
    "files are left alone when named; on DOS and Windows it expands * and ?.\n"
    "\n"
    "  --wait=SECONDS  while a node holds a listing open, retry for at most\n"
    "                  SECONDS (default: until a key is pressed on a terminal,\n"
    "                  600 without one)\n"
    "  --scanned=LIST  remove only the warnings of the uploads that LIST names,\n"
    "                  one file name a line (a directory part is ignored, case\n"
    "                  does not matter); every other warning is kept\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n"
    "  --              end the options: all that follows names listings\n"
    "\n"
    "Keys come only from the terminal the screen is drawn on: any key aborts the\n"
    "retrying. Standard input is never read.\n"
    "Exit status, the most serious of the listings': 0 done (also with nothing\n"
    "to remove, a listing not found, or aborted by a key), 1 failure, 64 usage\n"
    "error, 75 gave up waiting for a listing held open, or left the listing to\n"
    "another zendup already at work on it.\n";

CleanerCommandLine ReadCleanerCommandLine(const std::vector<std::string>& arguments) {
  CleanerCommandLine command_line;
  command_line.options = ReadOptions(arguments, kValueOptions);
  command_line.wait_seconds = WaitSeconds(command_line.options);
  for (const auto& [name, value] : command_line.options.values) {
    // The last one given counts.
    if (name == kScannedOption.name) command_line.scanned_list = value;
  }
  // An empty name is refused only while the request is still kRun, so a help request or an earlier
  // usage error keeps its own answer and text. Just the last value is tested: "--scanned=
  // --scanned=a" runs with "a".
  if (command_line.scanned_list && command_line.scanned_list->empty() &&
      command_line.options.request == ProgramRequest::kRun) {
    command_line.options.request = ProgramRequest::kUsageError;
    command_line.options.problem = "--scanned=: no list named";
  }
  return command_line;
}

std::vector<std::string> ListingNames(const std::vector<std::string>& operands) {
  std::vector<std::string> names;
  for (const std::string& operand : operands) {
    const size_t start = operand.find_first_not_of(" \t");
    // The operand is kept whole from its first byte that is neither blank nor tab, so "trailing  "
    // keeps its ending; "  " gives npos and adds no name.
    if (start != std::string::npos) names.push_back(operand.substr(start));
  }
  return names;
}

void UpperCase(std::string& text) {
  for (char& c : text) {
    // 'a' - 'A' is 32, so 'd' (100) becomes 'D' (68). The range test, unlike toupper, does not
    // depend on the locale and takes bytes from 0x80 up without harm where char is signed.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
  }
}

}  // namespace board
