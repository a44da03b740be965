// SPDX-License-Identifier: MIT
#include "stamper_command_line.h"

namespace board {

// Holds the stamper's help text and turns its argument list into a StamperCommandLine. The shared
// option reader does the parsing, told that --wait is the option that takes a value, and the
// seconds are then taken from what it read.
const std::string_view kStamperUsage =
    "Usage: moktap [OPTION]...\n"
    "Stamps the upload description UPDESC.<node> in the current directory,\n"
    "<node> being the value of PCBNODE, with the warning that the upload has\n"
    "not been scanned yet. The text the stamp displaces moves to a new\n"
    "continuation line.\n"
    "\n"
    "  --wait=SECONDS  while another node stamps in this directory, wait for it\n"
    "                  for at most SECONDS (default: 60)\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Lines end in CR LF; a description with LF-only lines is stamped as one line.\n"
    "Exit status: 0 stamped (also when there is no description), 1 left\n"
    "unstamped, 64 usage error, 75 left unstamped as another node kept\n"
    "stamping beyond the wait.\n";

StamperCommandLine ReadStamperCommandLine(const std::vector<std::string>& arguments) {
  static constexpr ValueOption kValueOptions[] = {kWaitOption};
  StamperCommandLine command_line;
  command_line.options = ReadOptions(arguments, kValueOptions);
  // The test is for a value being present, not for its being nonzero, so --wait=0 replaces the
  // default of 60; without a value the default stays.
  if (const std::optional<int> wait = WaitSeconds(command_line.options)) {
    command_line.wait_seconds = *wait;
  }
  return command_line;
}

}  // namespace board
