// SPDX-License-Identifier: MIT
#include "cleaner_command_line.h"

#include <gtest/gtest.h>

namespace board {
namespace {

// Feeds tables of arguments to the command line reader and compares the request, the wait, the
// scanned list and the listing names that come back; no file is touched. A parsed value is
// compared just for the rows that expect kRun, because after a usage error or a help request it is
// not part of what is promised. The text of the usage error is pinned once, for a fractional wait.
TEST(CommandLine, EachOperandNamesOneListingWithoutLeadingBlanks) {
  const struct {
    std::vector<std::string> operands;
    std::vector<std::string> names;
  } cases[] = {
      {{}, {}},
      {{"C:\\PCB\\GEN\\DIR15"}, {"C:\\PCB\\GEN\\DIR15"}},
      {{" \t /srv/dir1"}, {"/srv/dir1"}},
      {{"/srv/dir1", "my dir/DIR2"}, {"/srv/dir1", "my dir/DIR2"}},
      {{"  ", "\t"}, {}},
      {{"trailing  ", "", "DIR*"}, {"trailing  ", "DIR*"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ListingNames(c.operands), c.names);
}

// The largest wait is 31622400 seconds, 366 days of 86400; one second more is refused. The twenty
// nines do not fit 64 bits and have to be refused too, not wrapped to a small number. A later good
// --wait does not heal an earlier bad one, while --help wins over it.
TEST(CommandLine, WaitTakesWholeSecondsUpToAYear) {
  const struct {
    std::vector<std::string> arguments;
    std::optional<int> wait_seconds;
    ProgramRequest request;
  } cases[] = {
      {{"dir1"}, std::nullopt, ProgramRequest::kRun},
      {{"--wait=0", "dir1"}, 0, ProgramRequest::kRun},
      {{"dir1", "--wait=600"}, 600, ProgramRequest::kRun},
      {{"--wait=0030"}, 30, ProgramRequest::kRun},
      {{"--wait=9", "--wait=31622400"}, kLongestWait, ProgramRequest::kRun},
      {{"--wait=31622401"}, std::nullopt, ProgramRequest::kUsageError},
      {{"--wait=99999999999999999999"}, std::nullopt, ProgramRequest::kUsageError},
      {{"--wait="}, std::nullopt, ProgramRequest::kUsageError},
      {{"--wait=-1"}, std::nullopt, ProgramRequest::kUsageError},
      {{"--wait=+5"}, std::nullopt, ProgramRequest::kUsageError},
      {{"--wait=1.5"}, std::nullopt, ProgramRequest::kUsageError},
      {{"--wait=10s"}, std::nullopt, ProgramRequest::kUsageError},
      {{"--wait= 5"}, std::nullopt, ProgramRequest::kUsageError},
      {{"--wait=x", "--wait=5"}, std::nullopt, ProgramRequest::kUsageError},
      {{"--wait=x", "--help"}, std::nullopt, ProgramRequest::kShowHelp},
  };
  for (const auto& c : cases) {
    const CleanerCommandLine command_line = ReadCleanerCommandLine(c.arguments);
    // The first argument labels the row in a failure message; front() of an empty vector is
    // undefined, hence the guard.
    const std::string shown = c.arguments.empty() ? "" : c.arguments.front();
    EXPECT_EQ(command_line.options.request, c.request) << shown;
    if (c.request == ProgramRequest::kRun) {
      EXPECT_EQ(command_line.wait_seconds, c.wait_seconds) << shown;
    }
  }
  EXPECT_EQ(ReadCleanerCommandLine({"--wait=1.5"}).options.problem,
            "--wait=1.5: not a number of seconds from 0 to 31622400");
}

// "--scanned" without "=" does not take the next argument as its list but is a usage error. After
// "--" the same text is an operand, so the request stays kRun with no list.
TEST(CommandLine, ScannedNamesTheListAndTheLastOneCounts) {
  const struct {
    std::vector<std::string> arguments;
    std::optional<std::string> list;
    ProgramRequest request;
  } cases[] = {
      {{"dir1"}, std::nullopt, ProgramRequest::kRun},
      {{"--scanned=C:\\PCB\\SCANNED.LST", "dir1"}, "C:\\PCB\\SCANNED.LST", ProgramRequest::kRun},
      {{"dir1", "--scanned=a b", "--scanned=/srv/ok.lst"}, "/srv/ok.lst", ProgramRequest::kRun},
      {{"--scanned=", "dir1"}, std::nullopt, ProgramRequest::kUsageError},
      {{"--scanned", "dir1"}, std::nullopt, ProgramRequest::kUsageError},
      {{"--", "--scanned=x"}, std::nullopt, ProgramRequest::kRun},
  };
  for (const auto& c : cases) {
    const CleanerCommandLine command_line = ReadCleanerCommandLine(c.arguments);
    EXPECT_EQ(command_line.options.request, c.request) << c.arguments.front();
    if (c.request == ProgramRequest::kRun) {
      EXPECT_EQ(command_line.scanned_list, c.list) << c.arguments.front();
    }
  }
}

TEST(CommandLine, UpperCaseTouchesOnlyTheLettersAToZ) {
  // '`' stands just before 'a' and '{' just after 'z', so a range one too wide would change them.
  // The two bytes above 0x7F have to come through unchanged as well.
  std::string text = "/srv/bbs/gen/dir15.abc-z{}@`\x82\xe9";
  UpperCase(text);
  EXPECT_EQ(text, "/SRV/BBS/GEN/DIR15.ABC-Z{}@`\x82\xe9");
}

}  // namespace
}  // namespace board
