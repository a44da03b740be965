// SPDX-License-Identifier: MIT
// The real cleaner in a pseudo-terminal, its screen read by a terminal emulator.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "pty_harness.h"
#include "scratch_directory.h"

namespace board {
namespace {

namespace fs = std::filesystem;

using namespace palette;

// Starts the real zendup in a pseudo-terminal and checks the finished screen cell by cell,
// together with the exit code and the files. A test writes a listing under gen, builds the launch
// with Options and waits for the program to end before it reads the screen, since the rows change
// while it works. Rows and columns count from 1 here, as a terminal counts them.
const std::string kStamped =
    "FILENAME.ZIP     1234  12-01-26  \xF0 WARNING: NEW UPLOAD HAS NOT BEEN SCANNED \xF0";
// The 31 blanks put the '|' in column 32, so the text behind it keeps the column it had before the
// stamp.
const std::string kContinuation = std::string(31, ' ') + "| Abcdefg";

// Listings go into a directory of their own, gen, while the captured output and the scanned lists
// lie beside it. A test can thus ask whether gen is still empty without meeting those files.
class CleanerTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = scratch_.Path();
    fs::create_directory(directory_ / "gen");
  }

  PtyOptions Options(const std::string& argument) const {
    PtyOptions options;
    options.argv = {ZENDUP_PATH, argument};
    options.environment = {"TERM=xterm", "LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin"};
    options.working_directory = directory_.string();
    // Standard output goes to a file and not to the terminal, so a test can show that the screen
    // is drawn without using it.
    options.stdout_path = (directory_ / "stdout").string();
    return options;
  }
  // Both ends of the range are included, and the background must be black as well. A wrong cell is
  // reported with its row and column and the check goes on, so one failure shows how far a wrong
  // colour reaches.
  static void ExpectColour(const PtySession& session, int row, int first, int last,
                           int foreground) {
    for (int column = first; column <= last; ++column) {
      EXPECT_EQ(session.ForegroundAt(row, column), foreground) << row << "," << column;
      EXPECT_EQ(session.BackgroundAt(row, column), 0) << row << "," << column;
    }
  }

  ScratchDirectory scratch_{"cleaner-e2e"};
  fs::path directory_;
};

TEST_F(CleanerTerminalTest, ShowsTheBannerStatusLinesAndFinalCounts) {
  // Two lines without a stamp come first, a blank one and a title. With 3000 entries of two lines
  // each and the closing "end" that makes 6003 lines, the number expected on the screen.
  std::string listing = "\r\n   Demo Board\r\n";
  const std::string entry = kStamped + "\r\n" + kContinuation + "\r\n";
  for (int i = 0; i < 3000; ++i) listing += entry;
  listing += "end\r\n";
  std::ofstream(directory_ / "gen" / "dir15", std::ios::binary) << listing;
  const std::string path = (directory_ / "gen" / "dir15").string();
  // The screen shows the path in capitals. Letters from a to z alone are changed, by their
  // distance of 32, so other bytes of the scratch path stay as they are.
  std::string shown = path;
  std::transform(shown.begin(), shown.end(), shown.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });

  PtySession session(Options(path));
  EXPECT_TRUE(session.Wait().ExitedWith(0)) << session.Wait();
  const std::string screen = session.ScreenText();
  EXPECT_EQ(session.TrimmedRowText(1), std::string(29, ' ') + " - ZENDUP Version 1.0 -") << screen;
  // The row starts with 30 blanks, and the 22 characters of the title fill columns 31 to 52.
  ExpectColour(session, 1, 31, 52, kLightRed);
  EXPECT_EQ(session.TrimmedRowText(2),
            std::string(11, ' ') + "Upload Warning Cleaner by the moktap and zendup Developers");
  EXPECT_EQ(session.ForegroundAt(2, 40), kYellow);
  EXPECT_EQ(session.TrimmedRowText(3), std::string(12, ' ') + "board-tools " BOARD_VERSION
                                                              "  -  Manual: zendup(1) and zendup "
                                                              "--help");
  EXPECT_EQ(session.ForegroundAt(3, 40), kLightGreen);
  // 0xC4 is the horizontal line of code page 437. It runs over 68 columns and leaves 6 free on
  // either side.
  for (int column = 7; column <= 74; ++column) EXPECT_EQ(session.Cp437At(4, column), 0xC4);
  ExpectColour(session, 4, 7, 74, kLightGrey);
  EXPECT_EQ(session.TrimmedRowText(12), "PCBoard DIR is  : " + shown) << screen;
  EXPECT_EQ(session.TrimmedRowText(13), "Processing line : 6003") << screen;
  EXPECT_EQ(session.TrimmedRowText(14), "Warnings Removed: 3000") << screen;
  // The three labels are padded to 17 characters, so their colons share column 17.
  for (int row = 12; row <= 14; ++row) ExpectColour(session, row, 1, 17, kYellow);
  // A blank in column 18 and four digits in 19 to 22: the numbers have the labels' colour.
  ExpectColour(session, 13, 18, 22, kYellow);
  ExpectColour(session, 14, 18, 22, kYellow);
  // Replaced at the first attempt: no notice, the cursor on row 23.
  EXPECT_EQ(session.TrimmedRowText(19), "");
  EXPECT_EQ(session.Cursor(), (PtyCursor{23, 1}));
  // The working file is gone and the old listing is kept as a backup, which together show a
  // finished replacement.
  EXPECT_FALSE(fs::exists(directory_ / "gen" / "dir15.###"));
  EXPECT_TRUE(fs::exists(directory_ / "gen" / "dir15.BAK"));
  std::ifstream stdout_file(directory_ / "stdout", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stdout_file), {}), "");
}

// A terminal smaller than 80x25 shows what fits, and its last row says what the screen needs;
// the work goes on as on a full-size one.
TEST_F(CleanerTerminalTest, ASmallTerminalGetsANoteOnItsLastRow) {
  std::ofstream(directory_ / "gen" / "dir15", std::ios::binary) << kStamped << "\r\n"
                                                                << kContinuation << "\r\n";
  PtyOptions options = Options((directory_ / "gen" / "dir15").string());
  // Five rows and twenty columns short of what the screen needs.
  options.rows = 20;
  options.columns = 60;
  PtySession session(std::move(options));
  EXPECT_TRUE(session.Wait().ExitedWith(0)) << session.Wait();
  EXPECT_EQ(session.TrimmedRowText(20), "This screen needs 80x25; the terminal is 60x20.")
      << session.ScreenText();
  // Rows that fit stay where a full-size terminal has them, with nothing scrolled or moved to make
  // room for the note.
  EXPECT_EQ(session.TrimmedRowText(1), std::string(29, ' ') + " - ZENDUP Version 1.0 -");
  EXPECT_EQ(session.TrimmedRowText(14), "Warnings Removed: 1") << session.ScreenText();
  EXPECT_TRUE(fs::exists(directory_ / "gen" / "dir15.BAK"));
}

// A missing listing ends with exit code 0 and its own screen. The coloured ranges follow from the
// centered texts: 29 blanks and 22 characters give columns 30 to 51, 21 blanks and 38 characters
// give 22 to 59.
TEST_F(CleanerTerminalTest, AMissingListingGetsTheMissingFileScreen) {
  PtySession session(Options((directory_ / "gen" / "absent").string()));
  EXPECT_TRUE(session.Wait().ExitedWith(0)) << session.Wait();
  EXPECT_EQ(session.TrimmedRowText(8), std::string(29, ' ') + "Required File Missing!");
  ExpectColour(session, 8, 30, 51, kBrightWhite);
  EXPECT_EQ(session.TrimmedRowText(10),
            std::string(21, ' ') + "Example Usage: ZENDUP C:\\PCB\\GEN\\DIR15");
  ExpectColour(session, 10, 22, 59, kYellow);
  EXPECT_EQ(session.TrimmedRowText(13), std::string(32, ' ') + "Program Aborted!");
  ExpectColour(session, 13, 33, 48, kLightRed);
  EXPECT_EQ(session.Cursor(), (PtyCursor{16, 1}));
  // Neither a listing nor a backup or working file may come into being for a name that was not
  // there.
  EXPECT_TRUE(fs::is_empty(directory_ / "gen"));
}

// With a scanned list: the fourth status row in the status lines' colour, counting the stamp
// it kept, and the light-red line of a list that is a FIFO, read without waiting for a writer.
TEST_F(CleanerTerminalTest, AScannedListGetsTheKeptRowAndAFifoListChangesNothing) {
  // The name is padded to the 12 characters of FILENAME.ZIP, so the rest of the line, stamp
  // included, keeps its columns.
  const std::string other = "OTHER.ARJ   " + kStamped.substr(12);
  const std::string listing =
      kStamped + "\r\n" + kContinuation + "\r\n" + other + "\r\n" + kContinuation + "\r\n";
  const fs::path path = directory_ / "gen" / "dir15";
  std::ofstream(path, std::ios::binary) << listing;
  // The list has a full path in lower case, yet it stands for the entry FILENAME.ZIP. OTHER.ARJ is
  // not listed and must keep its stamp.
  std::ofstream(directory_ / "scanned.lst", std::ios::binary) << "/srv/upload/filename.zip\n";
  PtyOptions options = Options("--scanned=" + (directory_ / "scanned.lst").string());
  options.argv.push_back(path.string());
  PtySession session(std::move(options));
  EXPECT_TRUE(session.Wait().ExitedWith(0)) << session.Wait();
  EXPECT_EQ(session.TrimmedRowText(14), "Warnings Removed: 1") << session.ScreenText();
  EXPECT_EQ(session.TrimmedRowText(15), "Warnings Kept   : 1") << session.ScreenText();
  ExpectColour(session, 15, 1, 19, kYellow);
  EXPECT_EQ(session.Cursor(), (PtyCursor{23, 1}));
  std::ifstream cleaned(path, std::ios::binary);
  // The scanned entry has its text back on the first line and has lost its continuation line,
  // while the other entry keeps both of its lines unchanged.
  EXPECT_EQ(
      std::string(std::istreambuf_iterator<char>(cleaned), {}),
      "FILENAME.ZIP     1234  12-01-26  Abcdefg\r\n" + other + "\r\n" + kContinuation + "\r\n");

  const fs::path fifo = directory_ / "fifo.lst";
  // Nobody writes to this FIFO. An ordinary open for reading would block until somebody did, and
  // the wait for the program would never end.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The first run has cleaned the listing, so the stamped text is put back; an unchanged file then
  // shows that the refused run removed nothing.
  std::ofstream(path, std::ios::binary) << listing;
  options = Options("--scanned=" + fifo.string());
  options.argv.push_back(path.string());
  PtySession refused(std::move(options));
  EXPECT_TRUE(refused.Wait().ExitedWith(1)) << refused.Wait();
  EXPECT_NE(refused.TrimmedRowText(12).find("Unable to Read the Scanned List"), std::string::npos)
      << refused.ScreenText();
  ExpectColour(refused, 13, 33, 47, kLightRed);
  std::ifstream kept(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), listing);
}

}  // namespace
}  // namespace board
