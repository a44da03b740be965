// SPDX-License-Identifier: MIT
#include "program/program_options.h"

#include <gtest/gtest.h>

#include <array>

namespace board {
namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

// The one value option the cases know. Its placeholder matters as well: the message for a missing
// value ends in --wait=SECONDS, built from both strings.
constexpr std::array<ValueOption, 1> kWait = {ValueOption{"wait", "SECONDS"}};

// Runs each command line through ReadOptions and compares the whole reading, so what was gathered
// before an early return is checked too: in the help case dir1 is kept, while --bogus, which would
// be an error, is never reached. After the first "--" even a second one is an operand.
TEST(ProgramOptions, SplitsOptionsFromOperandsAndAnswersHelpAndVersionAtOnce) {
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    ProgramRequest request;
    std::vector<std::string> operands;
    Values values;
  } cases[] = {
      {"nothing", {}, ProgramRequest::kRun, {}, {}},
      {"operands only",
       {"/srv/dir1", "two words"},
       ProgramRequest::kRun,
       {"/srv/dir1", "two words"},
       {}},
      {"a value before and after an operand",
       {"--wait=5", "dir1", "--wait=7"},
       ProgramRequest::kRun,
       {"dir1"},
       {{"wait", "5"}, {"wait", "7"}}},
      {"an empty value is a value", {"--wait="}, ProgramRequest::kRun, {}, {{"wait", ""}}},
      {"a value holding =", {"--wait=a=b"}, ProgramRequest::kRun, {}, {{"wait", "a=b"}}},
      {"-- ends the options",
       {"--", "--help", "--wait=1", "--"},
       ProgramRequest::kRun,
       {"--help", "--wait=1", "--"},
       {}},
      {"a lone dash and what follows -- are operands",
       {"-", "--", "-h"},
       ProgramRequest::kRun,
       {"-", "-h"},
       {}},
      {"help", {"dir1", "--help", "--bogus"}, ProgramRequest::kShowHelp, {"dir1"}, {}},
      {"version", {"--version", "--help"}, ProgramRequest::kShowVersion, {}, {}},
      {"help after --", {"--", "--help"}, ProgramRequest::kRun, {"--help"}, {}},
  };
  for (const auto& c : cases) {
    const OptionReading reading = ReadOptions(c.arguments, kWait);
    EXPECT_EQ(reading.request, c.request) << c.name;
    EXPECT_EQ(reading.operands, c.operands) << c.name;
    EXPECT_EQ(reading.values, c.values) << c.name;
    // No case here is an error, so the message must stay empty.
    EXPECT_EQ(reading.problem, "") << c.name;
  }
}

// The message is compared in full, as it must quote the argument the way it was typed, value
// included. Names match whole and by case, so --wai and --Help are unknown; "---" is read as an
// option named "-". In the case with --bogus before --help the error wins, because reading stops
// at the first of the two.
TEST(ProgramOptions, AnUnknownOptionOrAValueMissingIsAUsageErrorThatNamesIt) {
  const struct {
    std::vector<std::string> arguments;
    std::string problem;
  } cases[] = {
      {{"--bogus"}, "unrecognized option '--bogus'"},
      {{"dir1", "--Help"}, "unrecognized option '--Help'"},
      {{"--help=now"}, "unrecognized option '--help=now'"},
      {{"--wai=3"}, "unrecognized option '--wai=3'"},
      {{"---"}, "unrecognized option '---'"},
      {{"--wait"}, "option '--wait' needs a value: --wait=SECONDS"},
      {{"--bogus", "--help"}, "unrecognized option '--bogus'"},
      // Single-dash options look like options to a user: never a file of that name.
      {{"-h"}, "unrecognized option '-h'"},
      {{"dir1", "-wait=1"}, "unrecognized option '-wait=1'"},
  };
  for (const auto& c : cases) {
    const OptionReading reading = ReadOptions(c.arguments, kWait);
    EXPECT_EQ(reading.request, ProgramRequest::kUsageError) << c.problem;
    // The expected message also labels the request check above, as these cases carry no name.
    EXPECT_EQ(reading.problem, c.problem);
  }
  // With no value options passed, even --wait is unknown.
  EXPECT_EQ(ReadOptions({"--wait=1"}, {}).problem, "unrecognized option '--wait=1'");
}

}  // namespace
}  // namespace board
