// SPDX-License-Identifier: MIT
// The real cleaner killed at each step of the replacement, and the listing looked up by
// another process throughout many runs: the listing is never missing or shortened.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

// Tests the cleaner's file replacement from two sides: strace kills it at a chosen system call,
// and a forked process polls the listing's path while the cleaner runs over and over. Listing()
// builds the exact bytes expected before and after a cleaning. WriteAtomically() puts each input
// in place by rename, so that the test's own writes open no gap that would count against the
// cleaner. Launch() describes a plain run, whose arguments the kill test swaps for strace's.
std::string Listing(bool stamped) {
  std::string text = "header\r\n";
  const std::string entry =
      stamped ? kStamped + "\r\n" + kContinuation + "\r\n" : kOriginal + "\r\n";
  for (int i = 0; i < 2000; ++i) text += entry;
  return text;
}

void WriteAtomically(const fs::path& path, const std::string& bytes) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the rename. The ".new" file lies in the same directory, which keeps the rename within one file
  // system.
  std::ofstream(path.string() + ".new", std::ios::binary) << bytes;
  fs::rename(path.string() + ".new", path);
}

bool HaveStrace() { return std::system("command -v strace >/dev/null 2>&1") == 0; }

class ReplacementFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = scratch_.Path();
    listing_ = directory_ / "DIR15";
    backup_ = directory_ / "DIR15.BAK";
  }

  ProgramLaunch Launch() const {
    ProgramLaunch launch;
    launch.argv = {ZENDUP_PATH, listing_.string()};
    launch.environment = {"PATH=/usr/bin:/bin"};
    launch.directory = directory_.string();
    return launch;
  }

  ScratchDirectory scratch_{"replace-fault"};
  fs::path directory_;
  fs::path listing_;
  fs::path backup_;
};

TEST_F(ReplacementFaultTest, AKillAtAnyStepLeavesAWholeListing) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  const std::string stamped = Listing(true);
  const std::string clean = Listing(false);
  for (const char* call : {"unlink", "link", "rename", "fsync", "fchmod", "fcntl"}) {
    // A run may make a call fewer than nth times; it then finishes unharmed, and the checks below
    // hold for it too.
    for (int nth = 1; nth <= 3; ++nth) {
      WriteAtomically(listing_, stamped);
      WriteAtomically(backup_, "older backup");
      ProgramLaunch launch = Launch();
      // For example, "rename:signal=SIGKILL:when=2" kills the process at its second rename.
      const std::string injection =
          std::string(call) + ":signal=SIGKILL:when=" + std::to_string(nth);
      launch.argv = {"/usr/bin/strace",
                     "-f",
                     "-qq",
                     "-o",
                     "/dev/null",
                     "-e",
                     std::string("trace=") + call,
                     "-e",
                     "inject=" + injection,
                     ZENDUP_PATH,
                     listing_.string()};
      // The exit status is ignored because both a killed and a completed run are expected here.
      static_cast<void>(RunProgram(launch));
      const std::string& what = injection;
      ASSERT_TRUE(fs::exists(listing_)) << what;
      const std::string after = ReadAll(listing_);
      EXPECT_TRUE(after == stamped || after == clean) << what;
      // A kill can fall where no backup exists, so its absence is allowed, but one that exists
      // must be whole: the old one or the full stamped listing.
      if (fs::exists(backup_)) {
        const std::string backup = ReadAll(backup_);
        EXPECT_TRUE(backup == stamped || backup == "older backup") << what;
      }
      // The next run finishes the job and leaves no copy behind.
      EXPECT_EQ(RunProgram(Launch()), 0) << what;
      EXPECT_EQ(ReadAll(listing_), clean) << what;
      EXPECT_FALSE(fs::exists(listing_.string() + ".###")) << what;
    }
  }
}

TEST_F(ReplacementFaultTest, TheListingIsNeverMissingDuringManyRuns) {
  WriteAtomically(listing_, Listing(true));
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t looker = fork();
  if (looker == 0) {
    // Looks the listing up with stat (an open would count as a node holding it).
    close(report[0]);
    long misses = 0;
    const fs::path stop = directory_ / "stop";
    struct stat status {};
    // The bound ends the child even if a failed assertion makes the parent return before it
    // creates the stop file.
    for (long i = 0; i < 50'000'000 && ::stat(stop.c_str(), &status) != 0; ++i) {
      if (::stat(listing_.c_str(), &status) != 0) ++misses;
    }
    if (write(report[1], &misses, sizeof misses) != sizeof misses) _exit(1);
    // _exit keeps the forked copy from returning into the test framework and from destroying the
    // fixture, whose scratch directory the parent still uses.
    _exit(0);
  }
  // With the parent's write end closed, the read below meets end of file if the child dies without
  // reporting, instead of blocking.
  close(report[1]);
  for (int run = 0; run < 40; ++run) {
    EXPECT_EQ(RunProgram(Launch()), 0) << run;
    EXPECT_EQ(ReadAll(listing_), Listing(false)) << run;
    // The next upload's stamp, filed in one step as well.
    WriteAtomically(listing_, Listing(true));
  }
  // This has to come before the read: the child reports its count only after its loop has seen
  // this file or run out.
  std::ofstream(directory_ / "stop") << "";
  long misses = -1;
  ASSERT_EQ(read(report[0], &misses, sizeof misses), static_cast<ssize_t>(sizeof misses));
  waitpid(looker, nullptr, 0);
  EXPECT_EQ(misses, 0);
}

}  // namespace
}  // namespace board
