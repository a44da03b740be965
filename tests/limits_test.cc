// SPDX-License-Identifier: MIT
// The real programs under the limits of the machine (file size, open files, path length)
// and under hostile input: each run ends in a message that names the cause, with nothing of
// the board's files lost and nothing of ours left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "board_files.h"
#include "file_contents.h"
#include "program_run.h"
#include "scratch_directory.h"

namespace board {
namespace {

namespace fs = std::filesystem;

using board_files::kContinuation;
using board_files::kOriginal;
using board_files::kStamped;

std::string StampedListing(int entries) {
  std::string text = "header\r\n";
  const std::string entry = kStamped + "\r\n" + kContinuation + "\r\n";
  for (int i = 0; i < entries; ++i) text += entry;
  return text;
}

class LimitsTest : public ::testing::Test {
 protected:
  void SetUp() override { directory_ = scratch_.Path(); }

  ProgramLaunch Cleaner(const std::string& listing) const {
    ProgramLaunch launch;
    launch.argv = {ZENDUP_PATH, listing};
    launch.environment = {"PATH=/usr/bin:/bin"};
    launch.directory = directory_.string();
    launch.stderr_path = (directory_ / "log").string();
    return launch;
  }
  ProgramLaunch Stamper(const std::string& node) const {
    ProgramLaunch launch;
    launch.argv = {MOKTAP_PATH};
    launch.environment = {"PCBNODE=" + node, "PATH=/usr/bin:/bin"};
    launch.directory = directory_.string();
    launch.stderr_path = (directory_ / "log").string();
    return launch;
  }
  // The names in the directory, the log aside.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory_)) {
      const std::string name = entry.path().filename().string();
      if (name != "log") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Log() const { return ReadAll(directory_ / "log"); }

  ScratchDirectory scratch_{"limits"};
  fs::path directory_;
};

// Under `ulimit -f` the write fails as on a full disk instead of the limit's signal ending
// the run (the stamper's case is in the stamper's fault tests).
TEST_F(LimitsTest, AFileSizeLimitEndsTheCleanerAsAFullDiskWould) {
  const std::string listing = StampedListing(3000);
  WriteAll(directory_ / "DIR1", listing);
  ProgramLaunch launch = Cleaner("DIR1");
  launch.file_size_limit = 4096;
  EXPECT_EQ(RunProgram(launch), 1);
  EXPECT_EQ(ReadAll(directory_ / "DIR1"), listing);
  EXPECT_EQ(Names(), std::vector<std::string>{"DIR1"});
  EXPECT_EQ(Log(), "zendup: " + (directory_ / "DIR1").string() +
                       ": unable to write the copy DIR1.###: File too large\n");
}

TEST_F(LimitsTest, APathLongerThanTheSystemAllowsIsNamedAsTheCause) {
  std::string path = directory_.string();
  while (path.size() < 5000) path += "/subdirectory";
  EXPECT_EQ(RunProgram(Cleaner(path + "/DIR1")), 1);
  EXPECT_TRUE(Log().ends_with("/DIR1: unable to read: Path too long\n")) << Log();
  EXPECT_EQ(Log().find("not found"), std::string::npos) << Log();

  EXPECT_EQ(RunProgram(Stamper("1" + std::string(5000, '2'))), 1);
  EXPECT_TRUE(Log().ends_with("2: left unstamped: unable to read it: Path too long\n")) << Log();
  EXPECT_EQ(Names(), std::vector<std::string>{});
}

}  // namespace
}  // namespace board
