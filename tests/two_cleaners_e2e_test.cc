// SPDX-License-Identifier: MIT
// Two real cleaners on one listing: the first waits on a node that holds the listing open,
// with its copy written; a second one started meanwhile says that another cleaner is at work,
// leaves the listing, the backup and the first one's copy alone and exits 75. The first one
// replaces the listing once the node lets go.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "board_files.h"
#include "file_contents.h"
#include "file_holder.h"
#include "program_run.h"
#include "pty_harness.h"
#include "scratch_directory.h"

namespace board {
namespace {

namespace fs = std::filesystem;

using board_files::kOriginal;
using board_files::kStamped;
const std::string kStampedListing =
    "header\r\n" + kStamped + "\r\n" + std::string(31, ' ') + "| Abcdefg\r\nend\r\n";
const std::string kCleanListing = "header\r\n" + kOriginal + "\r\nend\r\n";
const std::string kOlderBackup = "an older backup\r\n";

TEST(TwoCleanersTerminalTest, ASecondCleanerLeavesTheListingToTheFirst) {
  ScratchDirectory scratch("two-cleaners-e2e");
  const fs::path listing = scratch.Path() / "DIR15";
  const std::string copy = listing.string() + ".###";
  const std::string backup = listing.string() + ".BAK";
  WriteAll(listing, kStampedListing);
  WriteAll(backup, kOlderBackup);
  FileHolder holder(listing.string(), Hold::kRead);
  ASSERT_TRUE(holder.Held());

  PtyOptions options;
  options.argv = {ZENDUP_QUICK_PATH, listing.string()};
  options.environment = {"TERM=xterm", "PATH=/usr/bin:/bin"};
  options.working_directory = scratch.Path().string();
  options.timeout = std::chrono::seconds(30);
  PtySession first(options);
  ASSERT_TRUE(first.WaitForText("<Any Key to Abort>")) << first.ScreenText();
  ASSERT_EQ(ReadAll(copy), kCleanListing);

  ProgramLaunch second;
  // A run that waited behind the first would give up after this long, not hang the test.
  second.argv = {ZENDUP_PATH, "--wait=5", listing.string()};
  second.environment = {"PATH=/usr/bin:/bin"};
  second.directory = scratch.Path().string();
  second.stderr_path = (scratch.Path() / "second.log").string();
  EXPECT_EQ(RunProgram(second), 75);
  const std::string log = ReadAll(scratch.Path() / "second.log");
  EXPECT_NE(log.find(": another cleaner is at work on it, left as it was\n"), std::string::npos)
      << log;
  EXPECT_EQ(ReadAll(listing), kStampedListing);
  EXPECT_EQ(ReadAll(backup), kOlderBackup);
  EXPECT_EQ(ReadAll(copy), kCleanListing);

  holder.LetGo();
  EXPECT_TRUE(first.Wait().ExitedWith(0)) << first.Wait();
  EXPECT_EQ(ReadAll(listing), kCleanListing);
  EXPECT_EQ(ReadAll(backup), kStampedListing);
  EXPECT_FALSE(fs::exists(copy));
}

}  // namespace
}  // namespace board
