// SPDX-License-Identifier: MIT
// Two cleaners of one listing: a second run starts while the first one scans. The race is made
// deterministic through the file system seam: just before the first run flushes its copy, the
// second run does what it does first (remove a copy it finds, create its own) and then waits,
// as one delayed before it opens the listing. The listing must end as one run's whole result,
// never as the second run's empty copy.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "cleaner.h"
#include "fake_clock.h"
#include "fault_injecting_file_system.h"
#include "file_contents.h"
#include "listing_scan.h"
#include "model_display.h"
#include "scratch_directory.h"

namespace board {
namespace {

namespace fs = std::filesystem;
using Operation = FaultInjectingFileSystem::Operation;

const std::string kOriginal = "FILENAME.ZIP     1234  12-01-26  Abcdefg";
const std::string kStamped =
    kOriginal.substr(0, 32) + " \xF0 WARNING: NEW UPLOAD HAS NOT BEEN SCANNED \xF0";
const std::string kContinuation = std::string(31, ' ') + "| Abcdefg";

TEST(TwoCleanersTest, ASecondRunStartingDuringTheScanNeverEmptiesTheListing) {
  ScratchDirectory scratch("two-cleaners");
  const fs::path listing = scratch.Path() / "DIR15";
  const std::string stamped = kStamped + "\r\n" + kContinuation + "\r\nend\r\n";
  const std::string cleaned = kOriginal + "\r\nend\r\n";
  WriteAll(listing, stamped);

  // The second run, held after its first steps.
  ModelDisplay second_display;
  FakeClock second_clock;
  Layer second(RealFileSystem(), RealReplacer(), second_display, second_clock);
  const std::string copy = listing.string() + ".###";

  FaultInjectingFileSystem files(RealFileSystem());
  bool second_started = false;
  files.BeforeEachCall([&](Operation operation) {
    if (operation != Operation::kSync || second_started) return;
    second_started = true;
    second.helpers.DeleteFile(copy);
    WriteAll(copy, "");
    second.channels.RewriteFile(copy, kCopyChannel);
  });
  ModelDisplay display;
  FakeClock clock;
  Layer first(files, files, display, clock);
  const int first_code = RunCleaner(first, {listing.string()});
  ASSERT_TRUE(second_started);
  second.channels.CloseAll();

  const std::string after = ReadAll(listing);
  EXPECT_TRUE(after == cleaned || after == stamped) << "exit " << first_code << ": " << after;
  if (after == stamped) {
    EXPECT_NE(first_code, 0);
  }
}

// The second cleaner itself, started at the same moment: it says that another cleaner is at
// work, leaves the listing, the backup and the first run's copy alone and asks to be run
// again later; the first run goes on and replaces the listing.
TEST(TwoCleanersTest, ASecondCleanerLeavesEverythingToTheFirst) {
  ScratchDirectory scratch("two-cleaners");
  const fs::path listing = scratch.Path() / "DIR15";
  const fs::path backup = scratch.Path() / "DIR15.BAK";
  const std::string copy = listing.string() + ".###";
  const std::string stamped = kStamped + "\r\n" + kContinuation + "\r\nend\r\n";
  const std::string cleaned = kOriginal + "\r\nend\r\n";
  WriteAll(listing, stamped);
  WriteAll(backup, "an older backup\r\n");

  ModelDisplay second_display;
  FakeClock second_clock;
  Layer second(RealFileSystem(), RealReplacer(), second_display, second_clock);
  int second_code = -1;
  std::string copy_before;
  std::string copy_after;

  FaultInjectingFileSystem files(RealFileSystem());
  files.BeforeEachCall([&](Operation operation) {
    if (operation != Operation::kSync || second_code != -1) return;
    copy_before = ReadAll(copy);
    second_code = RunCleaner(second, {listing.string()});
    copy_after = ReadAll(copy);
  });
  ModelDisplay display;
  FakeClock clock;
  Layer first(files, files, display, clock);
  EXPECT_EQ(RunCleaner(first, {listing.string()}), 0);

  EXPECT_EQ(second_code, 75);
  EXPECT_EQ(copy_before, cleaned);
  EXPECT_EQ(copy_after, copy_before);
  std::array<char, TextScreen::kColumns> buffer{};
  const std::string line(second.screen.RowText(16, buffer));
  EXPECT_NE(line.find("Another Cleaner Is at Work on "), std::string::npos) << line;
  EXPECT_NE(line.find(" - Try Again Later"), std::string::npos) << line;
  const size_t first_letter = line.find_first_not_of(' ');
  ASSERT_NE(first_letter, std::string::npos);
  EXPECT_EQ(second.screen.At(16, static_cast<int>(first_letter)).attribute, 0x0C);
  // What the second run found is what the first run leaves.
  EXPECT_EQ(ReadAll(listing), cleaned);
  EXPECT_EQ(ReadAll(backup), stamped);
  EXPECT_FALSE(fs::exists(copy));
}

}  // namespace
}  // namespace board
