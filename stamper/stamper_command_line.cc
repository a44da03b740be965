// SPDX-License-Identifier: MIT
#include "stamper_command_line.h"

namespace board {

const std::string_view kStamperUsage =
    "Usage: moktap [OPTION]...\n"
    "Stamps the upload description UPDESC.<node> in the current directory,\n"
    "<node> being the value of PCBNODE, with the warning that the upload has\n"
    "not been scanned yet. The text the stamp displaces moves to a new\n"
    "continuation line.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Lines end in CR LF; a description with LF-only lines is stamped as one line.\n"
    "Exit status: 0 stamped (also when there is no description), 1 left\n"
    "unstamped, 64 usage error.\n";

OptionReading ReadStamperCommandLine(const std::vector<std::string>& arguments) {
  return ReadOptions(arguments, {});
}

}  // namespace board
