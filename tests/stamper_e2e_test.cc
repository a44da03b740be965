// SPDX-License-Identifier: MIT
// The real stamper in a pseudo-terminal, its screen read by a terminal emulator.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "file_contents.h"
#include "pty_harness.h"
#include "scratch_directory.h"

namespace board {
namespace {

namespace fs = std::filesystem;

using namespace palette;

// Runs the stamper for a node and compares the emulator's rows, colours and cursor with the
// expected screen. A test first creates UPDESC.<node> in the scratch directory, the program's
// working directory, or leaves it out to get the error screen. Options() sends standard output to
// a file there, so that text drawn on the terminal can be told from text written to standard
// output. ExpectText() compares both the characters and the colours of a stretch of cells.
class StamperTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override { directory_ = scratch_.Path(); }

  PtyOptions Options(const std::string& node) const {
    PtyOptions options;
    options.argv = {MOKTAP_PATH};
    options.environment = {"PCBNODE=" + node, "TERM=xterm", "LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin"};
    options.working_directory = directory_.string();
    options.stdout_path = (directory_ / "stdout").string();
    return options;
  }
  // Checks that `text` stands at (row, column) in one colour pair.
  static void ExpectText(const PtySession& session, int row, int column, const std::string& text,
                         int foreground, int background) {
    // The column serves as a byte offset, which holds only while the row's text before it is
    // ASCII.
    EXPECT_EQ(session.RowText(row).substr(static_cast<size_t>(column - 1), text.size()), text)
        << session.ScreenText();
    for (int i = 0; i < static_cast<int>(text.size()); ++i) {
      EXPECT_EQ(session.ForegroundAt(row, column + i), foreground) << row << "," << column + i;
      EXPECT_EQ(session.BackgroundAt(row, column + i), background) << row << "," << column + i;
      EXPECT_FALSE(session.BoldAt(row, column + i));
    }
  }

  ScratchDirectory scratch_{"stamper-e2e"};
  fs::path directory_;
};

TEST_F(StamperTerminalTest, ShowsTheBannerAndStatusLineAndNothingOnStandardOutput) {
  std::ofstream(directory_ / "UPDESC.3", std::ios::binary)
      << "UPLOAD.ZIP       1234  12-23-26  Text\r\n";
  PtySession session(Options("3"));
  EXPECT_TRUE(session.Wait().ExitedWith(0)) << session.Wait();
  EXPECT_EQ(session.TrimmedRowText(1), "");
  EXPECT_EQ(session.TrimmedRowText(2), "");
  const std::string banner = session.TrimmedRowText(3);
  // Offset 11 is column 12. Trimming removes trailing blanks, so finding two after the version
  // shows that more text follows on the row.
  EXPECT_EQ(banner.find("Moktap version 1.0  "), size_t{11}) << session.ScreenText();
  ExpectText(session, 3, 12, "Moktap version 1.0", kLightGrey, kBlack);
  ExpectText(session, 4, 23, "Stamping Warning to File Description.", kLightGrey, kBlack);
  // 22 columns before the text and its 37 characters make 59, so nothing follows it.
  EXPECT_EQ(session.TrimmedRowText(4).size(), size_t{59});
  EXPECT_EQ(session.Cursor(), (PtyCursor{5, 1}));
  EXPECT_EQ(ReadAll(directory_ / "stdout"), "");
  EXPECT_NE(ReadAll(directory_ / "UPDESC.3").find("WARNING: NEW UPLOAD"), std::string::npos);
}

TEST_F(StamperTerminalTest, TheBannerAppearsBelowWhatTheTerminalHeld) {
  std::ofstream(directory_ / "UPDESC.3", std::ios::binary) << "x\r\n";
  PtyOptions options = Options("3");
  options.stdout_path.reset();  // the shell's own output goes to the terminal
  // The argument after the script becomes $0, and exec runs the stamper in the shell's own
  // process, so Wait() reports the stamper's exit.
  options.argv = {"/bin/sh", "-c", "printf 'earlier output\\r\\nand a prompt$ '; exec \"$0\"",
                  MOKTAP_PATH};
  PtySession session(options);
  EXPECT_TRUE(session.Wait().ExitedWith(0)) << session.Wait();
  EXPECT_EQ(session.TrimmedRowText(1), "earlier output");
  EXPECT_EQ(session.TrimmedRowText(2), "and a prompt$");
  // The prompt leaves the cursor on row 2 and the banner stands two rows below, just as it stands
  // on row 3 when the screen starts empty.
  ExpectText(session, 4, 12, "Moktap version 1.0", kLightGrey, kBlack);
  ExpectText(session, 5, 23, "Stamping Warning to File Description.", kLightGrey, kBlack);
  EXPECT_EQ(session.Cursor(), (PtyCursor{6, 1}));
}

TEST_F(StamperTerminalTest, AMissingDescriptionGetsTheMissingFileScreen) {
  PtySession session(Options("7"));
  EXPECT_TRUE(session.Wait().ExitedWith(0)) << session.Wait();
  ExpectText(session, 8, 30, "Required File Missing!", kBrightWhite, kBlack);
  const std::string second = "Unable to Locate UPDESC.7 - File Not Found!";  // 43 characters
  // The lines are centred in 80 columns: 43 characters from column 20 leave 19 blanks before and
  // 18 after.
  ExpectText(session, 10, 20, second, kYellow, kBlack);
  ExpectText(session, 13, 33, "Program Aborted!", kLightRed, kBlack);
  for (int row : {1, 9, 11, 12, 14, 15, 16}) EXPECT_EQ(session.TrimmedRowText(row), "") << row;
  EXPECT_EQ(session.Cursor(), (PtyCursor{16, 1}));
  EXPECT_EQ(ReadAll(directory_ / "stdout"), "");
  // The one entry is the redirected standard output file, so the run created no description or
  // other file.
  EXPECT_EQ(std::distance(fs::directory_iterator(directory_), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace board
