// SPDX-License-Identifier: MIT
#include "files/host_path.h"

#include <gtest/gtest.h>

#include <string>

namespace board {
namespace {

// Checks the path helpers on literal strings, without touching the disk: where paths split and
// join, and which characters count as path syntax.
TEST(LinuxHostPathTest, SplitsAndJoinsPathsAtSlashes) {
  const struct {
    const char* path;
    const char* directory;
    size_t name_start;
  } cases[] = {
      {"DIR15", ".", 0},       {"/DIR15", "/", 1},
      {"gen/DIR15", "gen", 4}, {"/pcb/gen/DIR15", "/pcb/gen", 9},
      {"gen/", "gen", 4},      {"", ".", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DirectoryOf(c.path), c.directory) << c.path;
    // For "gen/" the start is 4, the path's own length, so the name after it is empty.
    EXPECT_EQ(FileNameStart(c.path), c.name_start) << c.path;
  }
  EXPECT_EQ(JoinPath("gen", "DIR15"), "gen/DIR15");
  EXPECT_EQ(JoinPath("/", "DIR15"), "/DIR15");
  EXPECT_EQ(JoinPath("gen/", "DIR15"), "gen/DIR15");
  EXPECT_EQ(JoinPath("", "DIR15"), "DIR15");
}

TEST(LinuxHostPathTest, BothSlashesCountAsPathSyntax) {
  EXPECT_FALSE(HoldsPathSyntax("3"));
  // A colon alone does not count: only the two slashes are looked for.
  EXPECT_FALSE(HoldsPathSyntax("C:"));
  EXPECT_TRUE(HoldsPathSyntax("../3"));
  EXPECT_TRUE(HoldsPathSyntax("..\\3"));
}

}  // namespace
}  // namespace board
