// SPDX-License-Identifier: MIT
// The real programs on a terminal while standard error goes to a file: the screen on the
// terminal, the run's log line in the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "board_files.h"
#include "file_contents.h"
#include "pty_harness.h"
#include "scratch_directory.h"

namespace board {
namespace {

namespace fs = std::filesystem;

using namespace board_files;

class LogBesideScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = fs::canonical(scratch_.Path());
    WriteAll(directory_ / "DIR1", kStampedListing);
    WriteAll(directory_ / "UPDESC.1", kEntryHead + "A fresh upload\r\n");
  }

  ScratchDirectory scratch_{"log-beside-screen"};
  fs::path directory_;
};

// Standard error sent away from the terminal (`zendup DIR1 2>>log`) is a log: the run shows its
// screen on the terminal and writes its line there too.
TEST_F(LogBesideScreenTest, AStandardErrorSentAwayFromTheTerminalGetsTheLogLine) {
  const struct {
    std::string program;
    std::string line;
    std::string on_screen;
  } cases[] = {
      {"zendup", "DIR1: 1 warning removed in 2 lines, old listing kept as DIR1.BAK",
       "ZENDUP Version"},
      {"moktap", "UPDESC.1: stamped", "Stamping Warning"},
  };
  for (const auto& c : cases) {
    PtyOptions options;
    options.argv = {c.program == "zendup" ? ZENDUP_PATH : MOKTAP_PATH};
    if (c.program == "zendup") options.argv.push_back("DIR1");
    options.environment = {"TERM=xterm", "LC_ALL=C.UTF-8", "PCBNODE=1", "PATH=/usr/bin:/bin"};
    options.working_directory = directory_.string();
    options.stderr_path = (directory_ / "log").string();
    PtySession session(options);
    EXPECT_TRUE(session.Wait().ExitedWith(0)) << c.program << ": " << session.Wait();
    EXPECT_NE(session.ScreenText().find(c.on_screen), std::string::npos) << session.ScreenText();
    EXPECT_EQ(ReadAll(directory_ / "log"),
              c.program + ": " + directory_.string() + "/" + c.line + "\n")
        << c.program;
  }
}

}  // namespace
}  // namespace board
