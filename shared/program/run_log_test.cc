// SPDX-License-Identifier: MIT
#include "program/run_log.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "file_contents.h"
#include "scratch_directory.h"

namespace board {
namespace {

namespace fs = std::filesystem;

TEST(RunLogTest, ALineNamesTheProgramThePathAndWhatHappened) {
  EXPECT_EQ(RunLogLine("moktap", "/srv/node3/UPDESC.3", "stamped"),
            "moktap: /srv/node3/UPDESC.3: stamped");
  EXPECT_EQ(Counted(1, "warning", "warnings"), "1 warning");
  EXPECT_EQ(Counted(0, "warning", "warnings"), "0 warnings");
  EXPECT_EQ(Counted(1204, "line", "lines"), "1204 lines");
}

// The path a log names is the one a sysop can look at: links resolved, the name's case as
// found on the disk.
TEST(RunLogTest, TheLoggedPathIsTheRealOne) {
  if (!kScratchHasSymbolicLinks) GTEST_SKIP() << "no symbolic links here";
  ScratchDirectory scratch("run-log");
  const fs::path board = fs::canonical(scratch.Path());
  fs::create_directory(board / "gen");
  WriteAll(board / "gen" / "DIR15", "listing\r\n");
  fs::create_directory_symlink(board / "gen", board / "link");
  const struct {
    std::string name;
    std::string logged;
  } cases[] = {
      {(board / "link" / "DIR15").string(), (board / "gen" / "DIR15").string()},
      {(board / "GEN" / "dir15").string(), (board / "gen" / "DIR15").string()},
      {(board / "link" / ".." / "gen" / "DIR15").string(), (board / "gen" / "DIR15").string()},
      // A file that is not there: the real directory and the name as given.
      {(board / "LINK" / "DIR16").string(), (board / "gen" / "DIR16").string()},
      // A directory that is not there: the name as given.
      {(board / "none" / "DIR15").string(), (board / "none" / "DIR15").string()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LoggedPath(RealFileSystem(), c.name), c.logged) << c.name;
  }
}

// Every control byte of a name is written out, so that one run stays one line and no byte
// reaches the terminal that shows the log; every other byte, a path's \\ too, stays as it is.
TEST(RunLogLineTest, WritesOutControlBytes) {
  const struct {
    std::string text;
    std::string escaped;
  } cases[] = {
      {"C:\\PCB\\GEN\\DIR15", "C:\\PCB\\GEN\\DIR15"},
      {"DIR1\nzendup: DIR2: 3 warnings removed", "DIR1\\nzendup: DIR2: 3 warnings removed"},
      {"\x1b]0;title\x07\x1b[8m", "\\033]0;title\\x07\\033[8m"},
      {std::string("a\0b\r\t\x7f", 6), "a\\x00b\\r\\t\\x7f"},
      {"\xF0 CP437 \x80\xFF", "\xF0 CP437 \x80\xFF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapedForLog(c.text), c.escaped);
    EXPECT_EQ(RunLogLine("moktap", c.text, "not found (PCBNODE=" + c.text + ")"),
              "moktap: " + c.escaped + ": not found (PCBNODE=" + c.escaped + ")");
  }
}

}  // namespace
}  // namespace board
