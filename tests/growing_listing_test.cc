// SPDX-License-Identifier: MIT
// The real cleaner on a listing that a scripted node appends an entry to every 50 ms for as
// long as the run lasts: the listing is cleaned, every appended entry is in it afterwards,
// and no stamp of the entries it held at the start is left. (bench/growing_listing_bench.sh
// measures the same on a 53 MB listing.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "file_contents.h"
#include "program_run.h"
#include "scratch_directory.h"

namespace board {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

const std::string kStamp = " \xF0 WARNING: NEW UPLOAD HAS NOT BEEN SCANNED \xF0";

std::string Listing(int entries) {
  std::string text;
  char head[64];
  for (int entry = 0; entry < entries; ++entry) {
    std::snprintf(head, sizeof head, "FILE%04d.ZIP%9d  12-%02d-26 ", entry % 10000,
                  entry * 7 % 9999999, entry % 28 + 1);
    if (entry % 10 == 0) {
      text += head + kStamp + "\r\n" + std::string(31, ' ') + "| Description " +
              std::to_string(entry) + "\r\n";
    } else {
      text += std::string(head) + " Description of upload number " + std::to_string(entry) + "\r\n";
    }
  }
  return text;
}

std::string Appended(int n) {
  char line[64];
  std::snprintf(line, sizeof line, "NODE%04d.ZIP         7  12-24-26  Appended by a node\r\n", n);
  return line;
}

TEST(GrowingListingTest, AListingANodeKeepsAppendingToIsCleanedWithEveryEntry) {
  ScratchDirectory scratch("growing-listing");
  const fs::path listing = scratch.Path() / "DIR1";
  WriteAll(listing, Listing(200000));
  const fs::path count = scratch.Path() / "appended";
  const pid_t node = fork();
  if (node == 0) {
    for (int n = 1;; ++n) {
      const int fd = open(listing.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      if (fd < 0) _exit(1);
      const std::string line = Appended(n);
      if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(2);
      close(fd);
      // Renamed into place, so a kill mid-write never leaves the count empty.
      WriteAll(count.string() + ".new", std::to_string(n));
      if (rename((count.string() + ".new").c_str(), count.c_str()) != 0) _exit(3);
      std::this_thread::sleep_for(milliseconds(50));
    }
  }
  std::this_thread::sleep_for(milliseconds(200));
  ProgramLaunch launch;
  launch.argv = {ZENDUP_PATH, "--wait=60", listing.string()};
  launch.environment = {"PATH=/usr/bin:/bin"};
  launch.directory = scratch.Path().string();
  launch.stderr_path = (scratch.Path() / "log").string();
  const RunningProgram cleaner = StartProgram(launch);
  const auto deadline = steady_clock::now() + std::chrono::seconds(90);
  int status = 0;
  while (waitpid(cleaner.pid, &status, WNOHANG) == 0 && steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(20));
  }
  const bool ended = steady_clock::now() < deadline;
  if (!ended) {
    kill(-cleaner.pid, SIGKILL);
    waitpid(cleaner.pid, &status, 0);
  }
  kill(node, SIGKILL);
  waitpid(node, nullptr, 0);
  ASSERT_TRUE(ended) << "the run did not end";
  const std::string log = ReadAll(scratch.Path() / "log");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
  EXPECT_NE(log.find("20000 warnings removed"), std::string::npos) << log;
  const std::string cleaned = ReadAll(listing);
  EXPECT_EQ(cleaned.find(kStamp), std::string::npos);
  const int appended = std::stoi(ReadAll(count));
  size_t at = 0;
  for (int n = 1; n <= appended; ++n) {
    at = cleaned.find(Appended(n), at);
    ASSERT_NE(at, std::string::npos) << "entry " << n << " of " << appended << " lost; " << log;
  }
  EXPECT_FALSE(fs::exists(scratch.Path() / "DIR1.###"));
}

}  // namespace
}  // namespace board
