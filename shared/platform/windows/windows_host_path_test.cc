// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "files/host_path.h"

namespace board {
namespace {

// Checks the Windows path rules on literal paths: where the directory ends, where the name begins,
// how the two join and which characters count as path syntax. The first test sends one table
// through both DirectoryOf and FileNameStart, so their answers are held together for each kind of
// root.
TEST(WindowsHostPathTest, TheDirectoryOfAPath) {
  struct Case {
    const char* path;
    const char* directory;
    size_t name_start;
  };
  const Case cases[] = {
      {"DIR15", ".", 0},
      {"C:\\BBS\\DIR15", "C:\\BBS", 7},
      {"C:/BBS/DIR15", "C:/BBS", 7},
      {"C:\\DIR15", "C:\\", 3},
      {"C:DIR15", "C:", 2},
      {"\\DIR15", "\\", 1},
      {"BBS\\FILES\\DIR15", "BBS\\FILES", 10},
      {"\\\\SERVER\\BBS\\DIR15", "\\\\SERVER\\BBS\\", 13},
      {"\\\\SERVER\\BBS\\FILES\\DIR15", "\\\\SERVER\\BBS\\FILES", 19},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DirectoryOf(c.path), c.directory) << c.path;
    EXPECT_EQ(FileNameStart(c.path), c.name_start) << c.path;
  }
}

TEST(WindowsHostPathTest, JoiningANameToADirectory) {
  EXPECT_EQ(JoinPath("C:\\BBS", "DIR15"), "C:\\BBS\\DIR15");
  EXPECT_EQ(JoinPath("C:\\", "DIR15"), "C:\\DIR15");
  EXPECT_EQ(JoinPath("C:/BBS/", "DIR15"), "C:/BBS/DIR15");
  EXPECT_EQ(JoinPath("C:", "DIR15"), "C:DIR15");
  EXPECT_EQ(JoinPath("", "DIR15"), "DIR15");
  // The share's root comes back with its backslash, so the join adds none.
  EXPECT_EQ(JoinPath(DirectoryOf("\\\\SERVER\\BBS\\DIR15"), "DIR15.BAK"),
            "\\\\SERVER\\BBS\\DIR15.BAK");
}

TEST(WindowsHostPathTest, SeparatorsAndDriveColonsAreSyntax) {
  for (const char* text : {"A\\B", "A/B", "C:NAME", "..\\X"}) {
    EXPECT_TRUE(HoldsPathSyntax(text)) << text;
  }
  // ".." has no separator or colon and so passes, while "..\X" above does not.
  for (const char* text : {"FILE.ZIP", "..", "NAME WITH SPACES"}) {
    EXPECT_FALSE(HoldsPathSyntax(text)) << text;
  }
}

}  // namespace
}  // namespace board
