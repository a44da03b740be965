// SPDX-License-Identifier: MIT
// The real cleaner replacing a listing in a pseudo-terminal: free, held open by another
// process of each kind (the retry notice and countdown), aborted by a key, and with nothing
// to remove. The countdown steps of the binary used here are shortened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "board_files.h"
#include "file_contents.h"
#include "file_holder.h"
#include "pty_harness.h"
#include "scratch_directory.h"

namespace board {
namespace {

namespace fs = std::filesystem;

using namespace palette;

using board_files::kContinuation;
using board_files::kOriginal;
using board_files::kStamped;
const std::string kStampedListing =
    "header\r\n" + kStamped + "\r\n" + kContinuation + "\r\nend\r\n";
const std::string kCleanListing = "header\r\n" + kOriginal + "\r\nend\r\n";

// Columns first to last of a row as code page 437 bytes (the row's UTF-8 has wider glyphs).
std::string Columns(const PtySession& session, int row, int first, int last) {
  std::string text;
  for (int column = first; column <= last; ++column) {
    text += static_cast<char>(session.Cp437At(row, column));
  }
  return text;
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return text;
}

class ReplacementTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = scratch_.Path();
    fs::create_directory(directory_ / "gen");
    chmod(directory_.c_str(), 0755);
    listing_ = directory_ / "gen" / "DIR15";
    std::ofstream(listing_, std::ios::binary) << kStampedListing;
    chmod(listing_.c_str(), 0644);
  }

  PtyOptions Options() const {
    PtyOptions options;
    options.argv = {ZENDUP_QUICK_PATH, listing_.string()};
    options.environment = {"TERM=xterm", "LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin"};
    options.working_directory = directory_.string();
    options.timeout = std::chrono::seconds(30);
    return options;
  }
  static void ExpectNotice(const PtySession& session, const std::string& path) {
    const std::string screen = session.ScreenText();
    EXPECT_NE(session.RowText(19).find("Sharing Violation Attempting to Update"), std::string::npos)
        << screen;
    EXPECT_EQ(session.ForegroundAt(19, 40), kBrightWhite);
    EXPECT_NE(session.RowText(20).find(Upper(path)), std::string::npos) << screen;
    EXPECT_EQ(session.ForegroundAt(20, 40), kLightGreen);
    EXPECT_EQ(Columns(session, 22, 30, 52), "Will Retry in 1 seconds") << screen;
    EXPECT_NE(session.RowText(23).find("<Any Key to Abort>"), std::string::npos) << screen;
    EXPECT_EQ(session.ForegroundAt(23, 40), kLightGrey);
    EXPECT_EQ(session.Cp437At(18, 14), 0xC9);
    EXPECT_EQ(session.Cp437At(18, 67), 0xBB);
    EXPECT_EQ(session.Cp437At(24, 14), 0xC8);
    EXPECT_EQ(session.Cp437At(24, 67), 0xBC);
    EXPECT_EQ(session.Cp437At(21, 14), 0xBA);
    EXPECT_EQ(session.Cp437At(18, 40), 0xCD);
    EXPECT_EQ(session.ForegroundAt(18, 14), kLightRed);
  }

  ScratchDirectory scratch_{"replace-e2e"};
  fs::path directory_;
  fs::path listing_;
};

TEST_F(ReplacementTerminalTest, AFreeListingIsReplacedAtOnceAndBackedUp) {
  PtySession session(Options());
  EXPECT_TRUE(session.Wait().ExitedWith(0)) << session.Wait();
  EXPECT_EQ(ReadAll(listing_), kCleanListing);
  EXPECT_EQ(ReadAll(listing_.string() + ".BAK"), kStampedListing);
  EXPECT_FALSE(fs::exists(listing_.string() + ".###"));
  EXPECT_EQ(session.TrimmedRowText(19), "") << session.ScreenText();
  EXPECT_EQ(session.Cursor(), (PtyCursor{23, 1}));
  EXPECT_EQ(fs::status(listing_).permissions(), fs::perms(0644));
}

TEST_F(ReplacementTerminalTest, NothingToRemoveLeavesListingAndBackupAlone) {
  std::ofstream(listing_, std::ios::binary) << kCleanListing;
  std::ofstream(listing_.string() + ".BAK", std::ios::binary) << "older backup";
  PtySession session(Options());
  EXPECT_TRUE(session.Wait().ExitedWith(0)) << session.Wait();
  EXPECT_EQ(session.TrimmedRowText(17),
            std::string(20, ' ') + "No Warning Stamps Found During This Run!")
      << session.ScreenText();
  EXPECT_EQ(session.ForegroundAt(17, 30), kYellow);
  EXPECT_EQ(session.Cursor(), (PtyCursor{24, 1}));
  EXPECT_EQ(ReadAll(listing_), kCleanListing);
  EXPECT_EQ(ReadAll(listing_.string() + ".BAK"), "older backup");
  EXPECT_FALSE(fs::exists(listing_.string() + ".###"));
}

TEST_F(ReplacementTerminalTest, AKeyDuringTheCountdownAborts) {
  std::ofstream(listing_.string() + ".BAK", std::ios::binary) << "older backup";
  FileHolder holder(listing_.string(), Hold::kRead);
  ASSERT_TRUE(holder.Held());
  PtySession session(Options());
  ASSERT_TRUE(session.WaitForText("<Any Key to Abort>")) << session.ScreenText();
  ExpectNotice(session, listing_.string());
  session.SendInput("x");
  EXPECT_TRUE(session.Wait().ExitedWith(0)) << session.Wait();
  const std::string line = "Failed Attempt At Renaming " + Upper(listing_.string());
  EXPECT_NE(session.RowText(13).find(line), std::string::npos) << session.ScreenText();
  EXPECT_EQ(session.ForegroundAt(13, 40), kLightRed);
  EXPECT_EQ(session.Cursor(), (PtyCursor{24, 1}));
  EXPECT_EQ(ReadAll(listing_), kStampedListing);
  EXPECT_EQ(ReadAll(listing_.string() + ".BAK"), "older backup");
  EXPECT_FALSE(fs::exists(listing_.string() + ".###"));
}

// With --wait, the box counts down no more than the time left, and the run gives up when the
// count ends.
TEST_F(ReplacementTerminalTest, TheCountdownShowsNoMoreThanTheWaitLeft) {
  FileHolder holder(listing_.string(), Hold::kRead);
  ASSERT_TRUE(holder.Held());
  PtyOptions options = Options();
  options.argv = {ZENDUP_PATH, "--wait=3", listing_.string()};
  const auto start = std::chrono::steady_clock::now();
  PtySession session(std::move(options));
  ASSERT_TRUE(session.WaitForText("<Any Key to Abort>")) << session.ScreenText();
  EXPECT_EQ(Columns(session, 22, 30, 52), "Will Retry in 3 seconds") << session.ScreenText();
  EXPECT_TRUE(session.Wait().ExitedWith(75)) << session.Wait();
  // Three pauses at least (the exact times are the scripted clock's test's).
  EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2800));
  EXPECT_NE(session.ScreenText().find("Gave Up Retrying"), std::string::npos)
      << session.ScreenText();
  EXPECT_EQ(ReadAll(listing_), kStampedListing);
}

// A script that feeds names to a loop of runs through standard input: the names are no keys,
// the run waits its time out, and the bytes stay for the script; a key at the terminal the
// screen is drawn on still aborts.
TEST_F(ReplacementTerminalTest, APipedStandardInputIsNoKeyAndStaysUnread) {
  const fs::path fifo = directory_ / "names";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Held open for writing here, so that the program's open for reading does not block.
  const int names = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(names, 0);
  ASSERT_EQ(write(names, "L2\nL3\n", 6), 6);
  FileHolder holder(listing_.string(), Hold::kRead);
  ASSERT_TRUE(holder.Held());
  for (const bool key_typed : {false, true}) {
    PtyOptions options = Options();
    options.argv = {ZENDUP_QUICK_PATH, "--wait=2", listing_.string()};
    options.stdin_path = fifo.string();
    PtySession session(std::move(options));
    ASSERT_TRUE(session.WaitForText("<Any Key to Abort>")) << session.ScreenText();
    if (key_typed) session.SendInput("x");
    EXPECT_TRUE(session.Wait().ExitedWith(key_typed ? 0 : 75)) << key_typed << session.Wait();
    EXPECT_EQ(ReadAll(listing_), kStampedListing);
  }
  char bytes[16] = {};
  EXPECT_EQ(read(names, bytes, sizeof bytes), 6);
  EXPECT_EQ(std::string(bytes, 6), "L2\nL3\n");
  close(names);
}

TEST_F(ReplacementTerminalTest, AHeldListingIsReplacedOnceItsHolderLetsGo) {
  for (const HoldCase& h : kHolds) {
    if (h.hold == Hold::kOtherUser && geteuid() != 0) continue;
    std::ofstream(listing_, std::ios::binary) << kStampedListing;
    fs::remove(listing_.string() + ".BAK");
    FileHolder holder(listing_.string(), h.hold);
    ASSERT_TRUE(holder.Held()) << h.name;
    PtySession session(Options());
    ASSERT_TRUE(session.WaitForText("<Any Key to Abort>")) << h.name << "\n"
                                                           << session.ScreenText();
    ExpectNotice(session, listing_.string());
    EXPECT_EQ(ReadAll(listing_), kStampedListing) << h.name;
    holder.LetGo();
    EXPECT_TRUE(session.Wait().ExitedWith(0)) << h.name << " " << session.Wait();
    EXPECT_EQ(ReadAll(listing_), kCleanListing) << h.name;
    EXPECT_EQ(ReadAll(listing_.string() + ".BAK"), kStampedListing) << h.name;
    EXPECT_FALSE(fs::exists(listing_.string() + ".###")) << h.name;
    // The notice stays on screen after the replacement.
    EXPECT_NE(session.RowText(19).find("Sharing Violation"), std::string::npos) << h.name;
    EXPECT_EQ(session.Cursor(), (PtyCursor{23, 1})) << h.name;
  }
}

// Beside a listing's path of three status rows, a scanned list's fourth row stands on the
// lower screen's top row: the notice is drawn a row lower, below it, and the cursor ends a
// row lower too; without a list the notice stands where it always does.
TEST_F(ReplacementTerminalTest, ScannedTheNoticeStandsBelowTheKeptRowBesideAPathOfThreeRows) {
  const fs::path deep = directory_ / ("gen" + std::string(160 - directory_.string().size(), 'g'));
  fs::create_directory(deep);
  listing_ = deep / "DIR15";
  ASSERT_EQ(listing_.string().size(), size_t{170});
  const fs::path list = directory_ / "scanned.lst";
  std::ofstream(list, std::ios::binary) << "FILENAME.ZIP\n";
  for (const bool scanned : {false, true}) {
    SCOPED_TRACE(scanned ? "with --scanned" : "without");
    std::ofstream(listing_, std::ios::binary) << kStampedListing;
    fs::remove(listing_.string() + ".BAK");
    FileHolder holder(listing_.string(), Hold::kRead);
    ASSERT_TRUE(holder.Held());
    PtyOptions options = Options();
    options.argv = {ZENDUP_QUICK_PATH, listing_.string()};
    if (scanned) options.argv.insert(options.argv.begin() + 1, "--scanned=" + list.string());
    PtySession session(std::move(options));
    ASSERT_TRUE(session.WaitForText("<Any Key to Abort>")) << session.ScreenText();
    const int top = scanned ? 18 : 17;
    const std::string screen = session.ScreenText();
    EXPECT_EQ(session.TrimmedRowText(17), scanned ? "Warnings Kept   :" : "") << screen;
    for (int column = 1; scanned && column <= 17; ++column) {
      EXPECT_EQ(session.ForegroundAt(17, column), kYellow) << column;
    }
    EXPECT_EQ(session.Cp437At(top + 1, 14), 0xC9) << screen;
    EXPECT_EQ(session.Cp437At(top + 7, 67), 0xBC) << screen;
    EXPECT_EQ(session.ForegroundAt(top + 1, 14), kLightRed);
    EXPECT_NE(session.RowText(top + 2).find("Sharing Violation"), std::string::npos) << screen;
    // The path is too wide for its row, which stays empty; the count keeps to its gap.
    EXPECT_EQ(Columns(session, top + 5, 30, 52), "Will Retry in 1 seconds") << screen;
    EXPECT_NE(session.RowText(top + 6).find("<Any Key to Abort>"), std::string::npos) << screen;
    holder.LetGo();
    EXPECT_TRUE(session.Wait().ExitedWith(0)) << session.Wait();
    EXPECT_EQ(ReadAll(listing_), kCleanListing);
    EXPECT_EQ(session.Cursor(), (PtyCursor{top + 6, 1}));
  }
}

}  // namespace
}  // namespace board
