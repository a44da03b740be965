// SPDX-License-Identifier: MIT
#include "command_line.h"

#include <array>

namespace board {

namespace {

// ReadOptions learns from this table which options carry a value; --help and --version take none
// and so are absent.
constexpr std::array<ValueOption, 1> kValueOptions = {kWaitOption};

}  // namespace

// The 600 seconds are spelled out by hand, while RetryWait takes its default from
// kUnattendedWaitSeconds, so a change there needs one here too.
const std::string_view kCleanerUsage =
    "Usage: zendup [OPTION]... LISTING\n"
    "Removes the not-yet-scanned warnings that moktap stamped into the PCBoard\n"
    "DIR listing LISTING, keeps the old listing as LISTING.BAK and puts the\n"
    "cleaned copy in its place.\n"
    "\n"
    "  --wait=SECONDS  while a node holds the listing open, retry for at most\n"
    "                  SECONDS (default: until a key is pressed on a terminal,\n"
    "                  600 without one)\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n"
    "  --              end the options: all that follows names the listing\n"
    "\n"
    "Standard input feeds keys: a key, or a byte piped in, aborts the retrying.\n"
    "Exit status: 0 done (also with nothing to remove, or aborted by a key),\n"
    "1 failure, 64 usage error, 75 gave up waiting for a listing held open,\n"
    "or left the listing to another zendup already at work on it.\n";

CleanerCommandLine ReadCleanerCommandLine(const std::vector<std::string>& arguments) {
  CleanerCommandLine command_line;
  command_line.options = ReadOptions(arguments, kValueOptions);
  // Works on the parsed options, so it has to follow ReadOptions.
  command_line.wait_seconds = WaitSeconds(command_line.options);
  return command_line;
}

std::string CommandTail(const std::vector<std::string>& arguments) {
  std::string tail;
  for (size_t i = 0; i < arguments.size(); ++i) {
    // An empty argument still gets its blank: "a", "", "b" become "a", two blanks, "b".
    if (i != 0) tail += ' ';
    tail += arguments[i];
  }
  // Trimming after the join also drops the separators behind blank leading arguments. With nothing
  // but blanks the search yields npos, which substr would answer with an exception.
  const size_t start = tail.find_first_not_of(" \t");
  return start == std::string::npos ? std::string() : tail.substr(start);
}

void UpperCase(std::string& text) {
  for (char& c : text) {
    // Comparing plain ASCII ranges keeps the result independent of the locale: 'z' (122) less 32
    // is 'Z' (90).
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
  }
}

}  // namespace board
