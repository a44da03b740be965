// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "program/program_options.h"

namespace board {

// How long the stamper waits for another node's claim on its temporary file, unless told.
inline constexpr int kDefaultStamperWaitSeconds = 60;

// The stamper's command line, read.
struct StamperCommandLine {
  OptionReading options;  // its operands are ignored
  // --wait=SECONDS: how long another node's claim on moktap.### is waited for.
  int wait_seconds = kDefaultStamperWaitSeconds;
};

// Reads the stamper's options (--wait, --help, --version, "--"); a --wait that is not a whole
// number of seconds from 0 to kLongestWait is a usage error.
[[nodiscard]] StamperCommandLine ReadStamperCommandLine(const std::vector<std::string>& arguments);

// The stamper's --help text.
extern const std::string_view kStamperUsage;

}  // namespace board
