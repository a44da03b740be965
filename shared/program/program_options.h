// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"

namespace board {

// What a command line asks a program to do.
enum class ProgramRequest { kRun, kShowHelp, kShowVersion, kUsageError };

// An option that takes a value: --NAME=VALUE, VALUE shown as `placeholder` in messages.
struct ValueOption {
  std::string_view name;
  std::string_view placeholder;
};

// A command line split into its options and the rest.
struct OptionReading {
  ProgramRequest request = ProgramRequest::kRun;
  // The arguments that are not options, in their order.
  std::vector<std::string> operands;
  // The --NAME=VALUE options the program takes, each as NAME and VALUE, in their order.
  std::vector<std::pair<std::string, std::string>> values;
  // For a usage error: what is wrong, for the message.
  std::string problem;
};

// Reads the long options: --help and --version answer at once, --NAME=VALUE is taken for
// each NAME in `value_options`, "--" ends the options, and any other argument beginning
// with "-" (a lone "-" aside) is a usage error. Every other argument, before or after the
// options, is an operand.
[[nodiscard]] OptionReading ReadOptions(const std::vector<std::string>& arguments,
                                        std::span<const ValueOption> value_options);

// The longest --wait a program takes, in seconds (a year).
inline constexpr int kLongestWait = 366 * 24 * 60 * 60;

// The option --wait=SECONDS, for ReadOptions.
inline constexpr ValueOption kWaitOption{"wait", "SECONDS"};

// The seconds of the last --wait in `options.values`, or nothing when none was given. A value
// that is not a whole number of seconds from 0 to kLongestWait makes `options` a usage error.
[[nodiscard]] std::optional<int> WaitSeconds(OptionReading& options);

// The texts a program answers a request other than kRun with.
struct ProgramTexts {
  std::string_view name;   // the program's name, heading its messages
  std::string_view usage;  // the --help text
};

// Answers --help and --version on standard output and a usage error on standard error,
// through the standard handles 1 and 2; returns the exit code: 0, 64 for a usage error, or
// 1 when the answer could not be written.
[[nodiscard]] int AnswerRequest(FileSystem& files, const ProgramTexts& texts,
                                const OptionReading& reading);

// The exit code of a command line the program cannot use (EX_USAGE).
inline constexpr int kUsageExitCode = 64;

}  // namespace board
