// SPDX-License-Identifier: MIT
// The real stamper under faults: a full disk, an unreadable description, a killed run, and
// several nodes stamping in one directory at once.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "file_contents.h"
#include "files/channels.h"
#include "program_run.h"
#include "scratch_directory.h"

namespace board {
namespace {

namespace fs = std::filesystem;

// Each test writes an UPDESC file ending in a node number, runs the program at MOKTAP_PATH in the
// same scratch directory with that number in PCBNODE, and then judges the run by its exit code and
// the files left behind. Expected contents are built here byte for byte: Description makes the
// input and Stamped derives the result from it. Launch sends standard error to a log file per
// node, which Names leaves out and Log reads back.
const std::string kStamp = " \xF0 WARNING: NEW UPLOAD HAS NOT BEEN SCANNED \xF0";
const std::string kFirstLine = "UPLOAD.ZIP      12345  12-23-26  A fresh upload";

std::string Description(size_t further_lines) {
  std::string text = kFirstLine + "\r\n";
  for (size_t i = 0; i < further_lines; ++i) {
    text += std::string(31, ' ') + "| line " + std::to_string(i) + " of the description\r\n";
  }
  return text;
}

// The cut at 32 falls just after the date and one space, so the stamp takes the place of the
// upload's text. That text, from its second leading space on, moves to a new line behind 31 spaces
// and a bar: "| A fresh upload". The further lines follow unchanged.
std::string Stamped(const std::string& description) {
  return kFirstLine.substr(0, 32) + kStamp + "\r\n" + std::string(31, ' ') + "|" +
         description.substr(32);
}

bool HaveProgram(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

class StamperFaultTest : public ::testing::Test {
 protected:
  void SetUp() override { directory_ = scratch_.Path(); }

  ProgramLaunch Launch(const std::string& node) const {
    ProgramLaunch launch;
    launch.argv = {MOKTAP_PATH};
    launch.environment = {"PCBNODE=" + node, "PATH=/usr/bin:/bin"};
    launch.directory = directory_;
    launch.stderr_path = (directory_ / ("log." + node)).string();
    return launch;
  }
  // Logs are skipped because they share the directory with the files under test; any other
  // leftover, such as a temporary file, shows up. Directory order is unspecified, hence the sort
  // before comparing.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory_)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("log.", 0) != 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Log(const std::string& node) const { return ReadAll(directory_ / ("log." + node)); }

  ScratchDirectory scratch_{"stamper-fault"};
  fs::path directory_;
};

TEST_F(StamperFaultTest, AFullDiskLeavesTheDescriptionAsItWas) {
  const std::string original = Description(2000);
  WriteAll(directory_ / "UPDESC.3", original);
  ProgramLaunch launch = Launch("3");
  // Each further line is at least 60 bytes, so the 2000 lines come to over 120000 bytes and the
  // copy hits this limit long before it is complete. The log line stays far below it.
  launch.file_size_limit = 4096;
  EXPECT_NE(RunProgram(launch), 0);
  EXPECT_EQ(ReadAll(directory_ / "UPDESC.3"), original);
  EXPECT_EQ(Names(), std::vector<std::string>{"UPDESC.3"});
  EXPECT_EQ(Log("3"), "moktap: " + (directory_ / "UPDESC.3").string() +
                          ": left unstamped: unable to write moktap.###: File too large\n");
}

TEST_F(StamperFaultTest, AnUnreadableDescriptionIsLeftAsItWas) {
  const std::string original = Description(3);
  const fs::path description = directory_ / "UPDESC.3";
  WriteAll(description, original);
  ProgramLaunch launch = Launch("3");
  if (geteuid() == 0) {
    // Root reads everything: run as nobody, in a directory of its own, on root's file.
    ASSERT_EQ(chown(directory_.c_str(), 65534, 65534), 0);
    // The file still belongs to root, so mode 0600 shuts out user 65534, while owning the
    // directory lets that user create files in it.
    ASSERT_EQ(chmod(description.c_str(), 0600), 0);
    launch.user = 65534;
  } else {
    ASSERT_EQ(chmod(description.c_str(), 0), 0);
  }
  EXPECT_NE(RunProgram(launch), 0);
  // Read permission has to come back before ReadAll when the test is not run as root, since mode 0
  // shuts out the owner too.
  chmod(description.c_str(), 0600);
  EXPECT_EQ(ReadAll(description), original);
  EXPECT_EQ(Names(), std::vector<std::string>{"UPDESC.3"});
}

TEST_F(StamperFaultTest, AKilledRunLeavesTheDescriptionAndTheNextRunCleansUp) {
  if (!HaveProgram("strace")) GTEST_SKIP() << "strace is not installed";
  // More than three of the program's buffers, so that it writes at least three times.
  const std::string original = Description(3 * ChannelTable::kBufferSize / 50);
  // At 60 bytes or more a line, 3 * kBufferSize / 50 lines fill about 3.6 buffers, which makes the
  // kill at the third write reachable.
  WriteAll(directory_ / "UPDESC.3", original);
  // Its buffers go out in gathered writes.
  for (const char* step :
       {"write,writev:signal=SIGKILL:when=1", "write,writev:signal=SIGKILL:when=3",
        "fsync:signal=SIGKILL", "rename,renameat,renameat2:signal=SIGKILL"}) {
    ProgramLaunch launch = Launch("3");
    const std::string injection = step;
    // Only the part before the first colon names system calls:
    // "write,writev:signal=SIGKILL:when=3" gives "write,writev", so strace traces just the calls
    // it injects into.
    const std::string calls = injection.substr(0, injection.find(':'));
    launch.argv = {
        "/usr/bin/strace",     "-f",       "-qq", "-o", "/dev/null", "-e", "trace=" + calls, "-e",
        "inject=" + injection, MOKTAP_PATH};
    EXPECT_NE(RunProgram(launch), 0) << step;
    const std::string after = ReadAll(directory_ / "UPDESC.3");
    // Either whole text passes, as a kill around the rename may leave the old or the new one; a
    // partial or mixed text fails. Leftover files are not checked until after the final,
    // undisturbed run.
    EXPECT_TRUE(after == original || after == Stamped(original)) << step;
    // The next step must again start from an unstamped description.
    if (after != original) WriteAll(directory_ / "UPDESC.3", original);
  }
  EXPECT_EQ(RunProgram(Launch("3")), 0);
  EXPECT_EQ(ReadAll(directory_ / "UPDESC.3"), Stamped(original));
  EXPECT_EQ(Names(), std::vector<std::string>{"UPDESC.3"});
}

TEST_F(StamperFaultTest, NodesStampingInOneDirectoryEachStampTheirOwnFileOnce) {
  constexpr int kNodes = 12;
  std::vector<std::string> originals;
  for (int node = 1; node <= kNodes; ++node) {
    // Every node gets a different length, from 300 to 3600 further lines, so a file that received
    // another node's text cannot match.
    originals.push_back(Description(static_cast<size_t>(node) * 300));
    WriteAll(directory_ / ("UPDESC." + std::to_string(node)), originals.back());
  }
  std::vector<RunningProgram> runs;
  for (int node = 1; node <= kNodes; ++node)
    runs.push_back(StartProgram(Launch(std::to_string(node))));
  // Waiting begins only after all twelve have been started, which lets the runs overlap.
  for (RunningProgram run : runs) EXPECT_EQ(WaitForProgram(run), 0);
  for (int node = 1; node <= kNodes; ++node) {
    EXPECT_EQ(ReadAll(directory_ / ("UPDESC." + std::to_string(node))),
              Stamped(originals[static_cast<size_t>(node - 1)]))
        << node;
  }
  // Twelve names means just the descriptions remain, with no temporary file beside them.
  EXPECT_EQ(Names().size(), static_cast<size_t>(kNodes));
}

TEST_F(StamperFaultTest, WithoutATerminalTheRunLeavesOneLineOnStandardError) {
  WriteAll(directory_ / "UPDESC.3", Description(1));
  ProgramLaunch launch = Launch("3");
  launch.stdout_path = (directory_ / "stdout").string();
  EXPECT_EQ(RunProgram(launch), 0);
  EXPECT_EQ(ReadAll(directory_ / "stdout"), "");
  // The whole log is compared, so any extra line or escape sequence would fail here.
  EXPECT_EQ(Log("3"), "moktap: " + (directory_ / "UPDESC.3").string() + ": stamped\n");
}

}  // namespace
}  // namespace board
