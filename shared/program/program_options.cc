// SPDX-License-Identifier: MIT
#include "program/program_options.h"

#include "project_version.h"

namespace board {

namespace {

// Splits a command line into options and operands, then turns the outcome into output and an exit
// code. ReadOptions stops at the first request or error it meets, keeping what it had gathered up
// to there. WaitSeconds works on that reading and may turn a run into a usage error, so it has to
// come before AnswerRequest for its message to be shown. AnswerRequest sends its texts through
// WriteAll, and its 0 for kRun means only that there was nothing to answer.
constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

enum class Delivery { kWritten, kFailed };

// Writes `text`, its lines ended as the system's text ends them.
Delivery WriteAll(FileSystem& files, int handle, std::string_view lines) {
  const std::string_view line_end = files.TextLineEnd();
  std::string ended;
  for (const char c : lines) {
    // Texts come in with a bare \n: where the line end is "\r\n", "a\nb" goes out as "a\r\nb".
    if (c == '\n') {
      ended += line_end;
    } else {
      ended += c;
    }
  }
  std::string_view text = ended;
  while (!text.empty()) {
    const SysResult<size_t> written = files.Write(handle, text.data(), text.size());
    // A write may take only part of the text: with 10 bytes left and 4 taken, the next turn offers
    // the other 6. Zero bytes taken counts as a failure, or the loop would never end.
    if (!written.ok() || written.value == 0) return Delivery::kFailed;
    text.remove_prefix(written.value);
  }
  return Delivery::kWritten;
}

}  // namespace

OptionReading ReadOptions(const std::vector<std::string>& arguments,
                          std::span<const ValueOption> value_options) {
  OptionReading reading;
  bool options_ended = false;
  for (const std::string& argument : arguments) {
    // A lone "-" is no option.
    if (options_ended || argument.size() < 2 || argument[0] != '-') {
      reading.operands.push_back(argument);
      continue;
    }
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    if (!argument.starts_with("--")) {
      reading.request = ProgramRequest::kUsageError;
      reading.problem = "unrecognized option '" + argument + "'";
      return reading;
    }
    // Only the exact words match, so --help=now goes on to the lookup below and is refused there.
    if (argument == "--help" || argument == "--version") {
      reading.request =
          argument == "--help" ? ProgramRequest::kShowHelp : ProgramRequest::kShowVersion;
      return reading;
    }
    const std::string_view option = std::string_view(argument).substr(2);
    const size_t equals = option.find('=');
    // The first = splits, so wait=a=b gives wait and a=b. Without one, equals is npos and the
    // whole option is the name.
    const std::string_view name = option.substr(0, equals);
    const ValueOption* known = nullptr;
    for (const ValueOption& value_option : value_options) {
      if (name == value_option.name) known = &value_option;
    }
    if (known == nullptr) {
      reading.request = ProgramRequest::kUsageError;
      reading.problem = "unrecognized option '" + std::string(argument) + "'";
      return reading;
    }
    if (equals == std::string_view::npos) {
      reading.request = ProgramRequest::kUsageError;
      reading.problem = "option '--" + std::string(name) + "' needs a value: --" +
                        std::string(name) + "=" + std::string(known->placeholder);
      return reading;
    }
    reading.values.emplace_back(std::string(name), std::string(option.substr(equals + 1)));
  }
  return reading;
}

int AnswerRequest(FileSystem& files, const ProgramTexts& texts, const OptionReading& reading) {
  const std::string name(texts.name);
  switch (reading.request) {
    case ProgramRequest::kShowHelp:
      return WriteAll(files, kStandardOutput, texts.usage) == Delivery::kWritten ? 0 : 1;
    case ProgramRequest::kShowVersion: {
      const std::string version = name + " " + std::string(kProjectVersion) +
                                  "\nCopyright 2026 The moktap and zendup developers\n"
                                  "Licensed under the MIT License.\n";
      return WriteAll(files, kStandardOutput, version) == Delivery::kWritten ? 0 : 1;
    }
    case ProgramRequest::kUsageError:
      (void)WriteAll(
          files, kStandardError,
          name + ": " + reading.problem + "\nTry '" + name + " --help' for more information.\n");
      return kUsageExitCode;
    case ProgramRequest::kRun:
      break;
  }
  return 0;
}

namespace {

// A whole number of seconds from 0 to kLongestWait, or nothing.
std::optional<int> SecondsIn(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int seconds = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    seconds = seconds * 10 + (c - '0');
    // Checked after each digit, so seconds never exceeds 31622400 before the next multiplication
    // and the int cannot overflow.
    if (seconds > kLongestWait) return std::nullopt;
  }
  return seconds;
}

}  // namespace

std::optional<int> WaitSeconds(OptionReading& options) {
  std::optional<int> wait;
  for (const auto& [name, value] : options.values) {
    if (name != kWaitOption.name) continue;
    // The last one given counts.
    wait = SecondsIn(value);
    // The first bad value keeps its message. After --wait=x --wait=5 this returns 5 while the
    // usage error stands, so callers must look at the request too.
    if (!wait && options.request == ProgramRequest::kRun) {
      options.request = ProgramRequest::kUsageError;
      options.problem.assign("--").append(name).append("=").append(value);
      options.problem.append(": not a number of seconds from 0 to ")
          .append(std::to_string(kLongestWait));
    }
  }
  return wait;
}

}  // namespace board
