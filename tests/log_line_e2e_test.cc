// SPDX-License-Identifier: MIT
// The real programs without a terminal, as cron runs them: one line on standard error for
// each outcome, naming the real path and the reason, and the exit code a script can act on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "board_files.h"
#include "file_contents.h"
#include "file_holder.h"
#include "program_run.h"
#include "scratch_directory.h"

namespace board {
namespace {

namespace fs = std::filesystem;

using namespace board_files;

// What stands around a run.
enum class Around {
  kPlain,
  kHeldOpen,           // another process holds the listing open throughout
  kHeldAndKeyPiped,    // the same, and standard input holds a byte
  kRenameRefused,      // every rename fails as on a read-only file system
  kAsOtherUser,        // the run's user may not look into root's processes
  kDirectoryReadOnly,  // the run's user may read the directory but not write to it
};

bool HaveStrace() { return std::system("command -v strace >/dev/null 2>&1") == 0; }

class LogLineTest : public ::testing::Test {
 protected:
  void SetUp() override { board_ = fs::canonical(scratch_.Path()) / "board"; }

  // A fresh board: the stamped listing DIR1, the clean DIR2 and node 1's description.
  void ResetBoard() const {
    fs::remove_all(board_);
    fs::create_directory(board_);
    WriteAll(board_ / "DIR1", kStampedListing);
    WriteAll(board_ / "DIR2", kCleanListing);
    WriteAll(board_ / "UPDESC.1", kDescription);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(board_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  ScratchDirectory scratch_{"log-line"};
  fs::path board_;
};

TEST_F(LogLineTest, EachOutcomeLeavesOneLineAndItsExitCode) {
  const std::vector<std::string> kUntouched = {"DIR1", "DIR2", "UPDESC.1"};
  const std::vector<std::string> kCleaned = {"DIR1", "DIR1.BAK", "DIR2", "UPDESC.1"};
  const struct {
    std::string program;
    std::vector<std::string> arguments;
    Around setup;
    int exit_code;
    std::string line;  // after "PROGRAM: " + the board's real directory + "/"
    std::vector<std::string> names;
  } cases[] = {
      {"zendup",
       {"dir1"},
       Around::kPlain,
       0,
       "DIR1: 1 warning removed in 2 lines, old listing kept as DIR1.BAK",
       kCleaned},
      {"zendup",
       {"DIR2"},
       Around::kPlain,
       0,
       "DIR2: no warning stamps found in 1 line",
       kUntouched},
      {"zendup", {"DIR9"}, Around::kPlain, 0, "DIR9: not found", kUntouched},
      {"zendup",
       {"--wait=1", "DIR1"},
       Around::kHeldOpen,
       75,
       "DIR1: held open by another process, gave up after 1 s, left as it was",
       kUntouched},
      {"zendup",
       {"--wait=0", "DIR1"},
       Around::kHeldOpen,
       75,
       "DIR1: held open by another process, gave up after 0 s, left as it was",
       kUntouched},
      // A byte on standard input is no key.
      {"zendup",
       {"--wait=1", "DIR1"},
       Around::kHeldAndKeyPiped,
       75,
       "DIR1: held open by another process, gave up after 1 s, left as it was",
       kUntouched},
      {"zendup",
       {"DIR1"},
       Around::kRenameRefused,
       1,
       "DIR1: unable to replace: Read-only file system",
       kUntouched},
      {"zendup",
       {"DIR1"},
       Around::kAsOtherUser,
       1,
       "DIR1: unable to give the copy the listing's owner and group: Operation not permitted, "
       "left as it was",
       kUntouched},
      {"zendup",
       {"DIR1"},
       Around::kDirectoryReadOnly,
       1,
       "DIR1: unable to create the copy DIR1.###: Permission denied",
       kUntouched},
      {"moktap", {}, Around::kPlain, 0, "UPDESC.1: stamped", kUntouched},
      {"moktap", {"PCBNODE=7"}, Around::kPlain, 0, "UPDESC.7: not found (PCBNODE=7)", kUntouched},
      {"moktap",
       {},
       Around::kDirectoryReadOnly,
       1,
       "UPDESC.1: left unstamped: unable to create moktap.###: Permission denied",
       kUntouched},
  };
  for (const auto& c : cases) {
    std::string label = c.program;
    for (const std::string& argument : c.arguments) label += " " + argument;
    label += " (setup " + std::to_string(static_cast<int>(c.setup)) + ")";
    const bool root = geteuid() == 0;
    if ((c.setup == Around::kAsOtherUser || c.setup == Around::kDirectoryReadOnly) && !root) {
      std::cout << "skipped without root: " << label << "\n";
      continue;
    }
    if (c.setup == Around::kRenameRefused && !HaveStrace()) {
      std::cout << "skipped without strace: " << label << "\n";
      continue;
    }
    ResetBoard();
    ProgramLaunch launch;
    launch.argv = {c.program == "zendup" ? ZENDUP_PATH : MOKTAP_PATH};
    launch.environment = {"PATH=/usr/bin:/bin"};
    if (c.program == "zendup") {
      launch.argv.insert(launch.argv.end(), c.arguments.begin(), c.arguments.end());
    } else {
      // The stamper's arguments are its environment.
      launch.environment.insert(launch.environment.end(), c.arguments.begin(), c.arguments.end());
    }
    launch.environment.push_back("PCBNODE=1");
    launch.directory = board_.string();
    launch.stderr_path = (scratch_.Path() / "err").string();
    launch.stdout_path = (scratch_.Path() / "out").string();
    std::unique_ptr<FileHolder> holder;
    switch (c.setup) {
      case Around::kPlain:
        break;
      case Around::kHeldAndKeyPiped:
        WriteAll(scratch_.Path() / "key", "q");
        launch.stdin_path = (scratch_.Path() / "key").string();
        [[fallthrough]];
      case Around::kHeldOpen:
        holder = std::make_unique<FileHolder>((board_ / "DIR1").string(), Hold::kRead);
        ASSERT_TRUE(holder->Held()) << label;
        break;
      case Around::kRenameRefused:
        launch.argv.insert(launch.argv.begin(), {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null",
                                                 "-e", "trace=rename,renameat,renameat2", "-e",
                                                 "inject=rename,renameat,renameat2:error=EROFS"});
        // The leak check cannot run under ptrace.
        launch.environment.push_back("ASAN_OPTIONS=detect_leaks=0");
        break;
      case Around::kAsOtherUser:
        // Root's listing in a directory anyone may write to and enter.
        ASSERT_EQ(chmod(scratch_.Path().c_str(), 0755), 0);
        ASSERT_EQ(chmod(board_.c_str(), 0777), 0);
        launch.user = kNobodyUser;
        break;
      case Around::kDirectoryReadOnly:
        ASSERT_EQ(chmod(scratch_.Path().c_str(), 0755), 0);
        ASSERT_EQ(chmod(board_.c_str(), 0755), 0);
        launch.user = kNobodyUser;
        break;
    }
    EXPECT_EQ(RunProgram(launch), c.exit_code) << label;
    holder.reset();
    EXPECT_EQ(ReadAll(scratch_.Path() / "err"),
              c.program + ": " + board_.string() + "/" + c.line + "\n")
        << label;
    EXPECT_EQ(ReadAll(scratch_.Path() / "out"), "") << label;
    EXPECT_EQ(Names(), c.names) << label;
    const bool cleaned = c.names == kCleaned;
    EXPECT_EQ(ReadAll(board_ / "DIR1"), cleaned ? kCleanListing : kStampedListing) << label;
    const bool stamped = c.program == "moktap" && c.exit_code == 0 && c.arguments.empty();
    EXPECT_EQ(ReadAll(board_ / "UPDESC.1") == kDescription, !stamped) << label;
  }
}

// The upload batch run again on a retried upload: the second run leaves the one stamp as it
// is and says so, and one cleaning then leaves no warning.
TEST_F(LogLineTest, ASecondStampingLeavesTheDescriptionAsTheFirstOneLeftIt) {
  ResetBoard();
  ProgramLaunch launch;
  launch.argv = {MOKTAP_PATH};
  launch.environment = {"PATH=/usr/bin:/bin", "PCBNODE=1"};
  launch.directory = board_.string();
  launch.stderr_path = (scratch_.Path() / "err").string();
  ASSERT_EQ(RunProgram(launch), 0);
  const std::string once = ReadAll(board_ / "UPDESC.1");
  ASSERT_NE(once, kDescription);
  EXPECT_EQ(RunProgram(launch), 0);
  EXPECT_EQ(ReadAll(scratch_.Path() / "err"),
            "moktap: " + board_.string() + "/UPDESC.1: already stamped\n");
  EXPECT_EQ(ReadAll(board_ / "UPDESC.1"), once);
  launch.argv = {ZENDUP_PATH, "UPDESC.1"};
  EXPECT_EQ(RunProgram(launch), 0);
  EXPECT_EQ(ReadAll(board_ / "UPDESC.1"), kDescription);
  EXPECT_EQ(ReadAll(board_ / "UPDESC.1.BAK"), once);
}

// Several listings in one run, as a shell glob or a script names them: each one cleaned in
// turn with a log line of its own, the cleaner's own files left alone, and the exit code the
// most serious of the run.
TEST_F(LogLineTest, SeveralListingsLeaveALineEachAndTheMostSeriousExitCode) {
  const struct {
    std::string command;  // run by /bin/sh in the board's directory
    bool dir1_held;
    int exit_code;
    std::vector<std::string> lines;  // each after "zendup: "; "@/" stands for the board's path
  } cases[] = {
      {"zendup DIR*",
       false,
       1,
       {"@/DIR1: 1 warning removed in 2 lines, old listing kept as DIR1.BAK",
        "@/DIR1.BAK: zendup's own backup, left alone", "@/DIR2: no warning stamps found in 1 line",
        "@/DIR3: not a listing"}},
      {"zendup --wait=0 dir1 DIR2 DIR9",
       true,
       75,
       {"@/DIR1: held open by another process, gave up after 0 s, left as it was",
        "@/DIR2: no warning stamps found in 1 line", "@/DIR9: not found"}},
      {"zendup /dev/null /no/such/dir15",
       false,
       1,
       {"/dev/null: not a listing", "/no/such/dir15: not found"}},
  };
  for (const auto& c : cases) {
    ResetBoard();
    WriteAll(board_ / "DIR1.BAK", "an old backup\r\n");
    fs::create_directory(board_ / "DIR3");
    std::unique_ptr<FileHolder> holder;
    if (c.dir1_held) holder = std::make_unique<FileHolder>((board_ / "DIR1").string(), Hold::kRead);
    ProgramLaunch launch;
    launch.argv = {"/bin/sh", "-c", c.command};
    launch.environment = {"PATH=" + fs::path(ZENDUP_PATH).parent_path().string() +
                          ":/usr/bin:/bin"};
    launch.directory = board_.string();
    launch.stderr_path = (scratch_.Path() / "err").string();
    EXPECT_EQ(RunProgram(launch), c.exit_code) << c.command;
    holder.reset();
    std::string expected;
    for (std::string line : c.lines) {
      if (line.starts_with("@")) line = board_.string() + line.substr(1);
      expected += "zendup: " + line + "\n";
    }
    EXPECT_EQ(ReadAll(scratch_.Path() / "err"), expected) << c.command;
    const bool cleaned = c.command == "zendup DIR*";
    EXPECT_EQ(ReadAll(board_ / "DIR1"), cleaned ? kCleanListing : kStampedListing) << c.command;
    EXPECT_EQ(ReadAll(board_ / "DIR1.BAK"), cleaned ? kStampedListing : "an old backup\r\n")
        << c.command;
  }
}

}  // namespace
}  // namespace board
