// SPDX-License-Identifier: MIT
// Nodes stamping at once in a directory that their user may write and search but not list
// (mode 0333), where the directory itself cannot be opened for a lock. Each description must
// be stamped once with its own text, or be left as it was with the light-red line and exit 1:
// never a run without the lock.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "file_contents.h"
#include "program_run.h"
#include "scratch_directory.h"

namespace board {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
const std::string kStamp = " \xF0 WARNING: NEW UPLOAD HAS NOT BEEN SCANNED \xF0";

std::string Description(int node) {
  std::string text = "NODE" + std::to_string(node) + ".ZIP       12345  12-23-26  Node " +
                     std::to_string(node) + "'s upload\r\n";
  for (int i = 0; i < 200 * node; ++i) {
    text += std::string(31, ' ') + "| node " + std::to_string(node) + ", line " +
            std::to_string(i) + "\r\n";
  }
  return text;
}

std::string Stamped(const std::string& description) {
  return description.substr(0, 32) + kStamp + "\r\n" + std::string(31, ' ') + "|" +
         description.substr(32);
}

TEST(UnlistableDirectoryTest, NodesNeverShareTheTemporaryFileUnlocked) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the nodes as another user";
  if (std::system("command -v setpriv >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv";
  constexpr int kNodes = 12;
  constexpr int kRounds = 5;
  ScratchDirectory scratch("unlistable");
  ASSERT_EQ(chmod(scratch.Path().c_str(), 0711), 0);
  const fs::path board = scratch.Path() / "board";
  fs::create_directory(board);
  ASSERT_EQ(chown(board.c_str(), kNobody, kNobody), 0);
  for (int round = 0; round < kRounds; ++round) {
    ASSERT_EQ(chmod(board.c_str(), 0755), 0);
    for (int node = 1; node <= kNodes; ++node) {
      const fs::path description = board / ("UPDESC." + std::to_string(node));
      WriteAll(description, Description(node));
      ASSERT_EQ(chown(description.c_str(), kNobody, kNobody), 0);
    }
    ASSERT_EQ(chmod(board.c_str(), 0333), 0);
    std::vector<RunningProgram> runs;
    for (int node = 1; node <= kNodes; ++node) {
      ProgramLaunch launch;
      launch.argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                     MOKTAP_PATH};
      launch.environment = {"PCBNODE=" + std::to_string(node), "PATH=/usr/bin:/bin"};
      launch.directory = board.string();
      runs.push_back(StartProgram(launch));
    }
    std::vector<int> codes;
    codes.reserve(runs.size());
    for (RunningProgram run : runs) codes.push_back(WaitForProgram(run));
    ASSERT_EQ(chmod(board.c_str(), 0755), 0);
    for (int node = 1; node <= kNodes; ++node) {
      const std::string after = ReadAll(board / ("UPDESC." + std::to_string(node)));
      const std::string expected = codes[static_cast<size_t>(node - 1)] == 0
                                       ? Stamped(Description(node))
                                       : Description(node);
      // Only the first line is shown: a description that took another node's text says so.
      EXPECT_TRUE(after == expected)
          << "round " << round << ", node " << node << ", exit "
          << codes[static_cast<size_t>(node - 1)] << ": " << after.substr(0, after.find('\r'));
      EXPECT_LE(codes[static_cast<size_t>(node - 1)], 1) << "node " << node;
      // The lock works wherever the temporary file can be made: every node stamps.
      EXPECT_EQ(codes[static_cast<size_t>(node - 1)], 0) << "round " << round << ", node " << node;
    }
    EXPECT_FALSE(fs::exists(board / "moktap.###")) << "round " << round;
  }
}

}  // namespace
}  // namespace board
