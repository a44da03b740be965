// SPDX-License-Identifier: MIT
#include "listing_replacement.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "cleaner.h"
#include "fake_clock.h"
#include "fault_injecting_file_system.h"
#include "file_contents.h"
#include "files/dos_errors.h"
#include "model_display.h"
#include "scratch_directory.h"
#include "screen/console.h"
#include "scripted_key_source.h"

namespace board {
namespace {

namespace fs = std::filesystem;
using Operation = FaultInjectingFileSystem::Operation;
using std::chrono::milliseconds;

const std::string kOriginal = "FILENAME.ZIP     1234  12-01-26  Abcdefg";
const std::string kStamped =
    kOriginal.substr(0, 32) + " \xF0 WARNING: NEW UPLOAD HAS NOT BEEN SCANNED \xF0";
const std::string kContinuation = std::string(31, ' ') + "| Abcdefg";
const std::string kStampedListing = "header\r\n" + kStamped + "\r\n" + kContinuation + "\r\n";
const std::string kCleanListing = "header\r\n" + kOriginal + "\r\n";

// The cleaner on scripted time and keys, over a file system that can refuse the lease (as
// it is refused while a node holds the listing open).
class ReplacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = scratch_.Path();
    listing_ = directory_ / "DIR15";
    std::ofstream(listing_, std::ios::binary) << kStampedListing;
  }

  int Run(const std::vector<std::string>& options = {}) {
    ModelDisplay display;
    Layer layer(files_, files_, display, clock_, keys_);
    layer.terminal = terminal_;
    std::vector<std::string> arguments = options;
    arguments.push_back(listing_.string());
    const int code = RunCleaner(layer, arguments);
    log_line_ = display.log_line;
    for (int row = 0; row < TextScreen::kRows; ++row) {
      std::array<char, TextScreen::kColumns> buffer{};
      rows_[static_cast<size_t>(row)] = std::string(layer.screen.RowText(row, buffer));
    }
    screen_ = layer.screen;
    countdown_cell_ = layer.screen.At(21, 43);
    corner_ = layer.screen.At(17, 13);
    cursor_ = layer.screen.Cursor();
    return code;
  }
  // The first `attempts` replacements find the listing held, as while a node has it open.
  void HoldFor(int attempts, AttemptOutcome refusal = AttemptOutcome::kHeldOpen) {
    for (int i = 1; i <= attempts; ++i) files_.AnswerAttempt(i, refusal);
  }
  // The run has no terminal: no key comes, and the wait has its limit.
  void RemoveTerminal() {
    terminal_ = TerminalPresence::kNoTerminal;
    keys_.RemoveTerminal();
  }
  // The log line's part after "zendup: PATH: ".
  std::string Logged() const {
    const std::string head = "zendup: " + listing_.string() + ": ";
    return log_line_.starts_with(head) ? log_line_.substr(head.size()) : "?" + log_line_;
  }

  ScratchDirectory scratch_{"replacement-test"};
  fs::path directory_;
  fs::path listing_;
  FaultInjectingFileSystem files_{RealFileSystem()};
  FakeClock clock_;
  ScriptedKeySource keys_{clock_};
  TerminalPresence terminal_ = TerminalPresence::kTerminal;
  std::array<std::string, TextScreen::kRows> rows_;
  std::string log_line_;
  TextScreen screen_;
  Cell countdown_cell_;
  Cell corner_;
  CursorPosition cursor_;
};

TEST_F(ReplacementTest, RetriesAboutNineSecondsApartUntilTheListingIsFree) {
  HoldFor(2);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(ReadAll(listing_), kCleanListing);
  EXPECT_EQ(ReadAll(listing_.string() + ".BAK"), kStampedListing);
  EXPECT_FALSE(fs::exists(listing_.string() + ".###"));
  // Two countdowns of nine pauses of 17 to 18 ticks each.
  EXPECT_GE(clock_.Now(), milliseconds(2 * 9 * 17 * 54));
  EXPECT_LE(clock_.Now(), milliseconds(2 * 9 * 18 * 55));
  // The notice stays; the count last showed 1, in light red.
  EXPECT_NE(rows_[18].find("Sharing Violation Attempting to Update"), std::string::npos);
  EXPECT_EQ(rows_[21].substr(29, 23), "Will Retry in 1 seconds");
  EXPECT_EQ(countdown_cell_, (Cell{'1', 0x0C}));
  EXPECT_EQ(rows_[22].find("<Any Key to Abort>"), size_t{31});
  EXPECT_EQ(corner_, (Cell{0xC9, 0x0C}));
  EXPECT_EQ(cursor_, (CursorPosition{22, 0}));
  EXPECT_EQ(Logged(),
            "1 warning removed in 3 lines, replaced after 2 retries, old listing kept as "
            "DIR15.BAK");
}

TEST_F(ReplacementTest, AKeyDuringTheCountdownAbortsAndKeepsTheOlderBackup) {
  std::ofstream(listing_.string() + ".BAK", std::ios::binary) << "older backup";
  HoldFor(100);
  keys_.TypeAt(milliseconds(2500), "q");
  EXPECT_EQ(Run(), 0);
  EXPECT_LT(clock_.Now(), milliseconds(2600));  // the pause ended with the key
  EXPECT_NE(rows_[12].find("Failed Attempt At Renaming "), std::string::npos);
  EXPECT_EQ(cursor_, (CursorPosition{23, 0}));
  EXPECT_EQ(ReadAll(listing_), kStampedListing);
  EXPECT_EQ(ReadAll(listing_.string() + ".BAK"), "older backup");
  EXPECT_FALSE(fs::exists(listing_.string() + ".###"));
  EXPECT_EQ(Logged(), "held open by another process, retrying ended by a key, left as it was");
}

// A key that comes between the two polls after a step of the countdown is no abort: it
// brings the next attempt forward. The terminal's second read is the first step's second poll.
TEST_F(ReplacementTest, AKeyAtTheSecondPollRetriesAtOnce) {
  HoldFor(1);
  keys_.TypeAtRead(2, "q");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(ReadAll(listing_), kCleanListing);
  EXPECT_LT(clock_.Now(), std::chrono::seconds(2));  // one step of the countdown, not nine
  EXPECT_EQ(Logged(),
            "1 warning removed in 3 lines, replaced after 1 retry, old listing kept as DIR15.BAK");
}

TEST_F(ReplacementTest, AnEntryFiledDuringTheRunIsScannedAndKept) {
  const std::string upload = "NEW.ZIP          99  12-23-26  " + std::string(" Filed meanwhile");
  bool filed = false;
  files_.BeforeEachCall([&](Operation operation) {
    if (operation != Operation::kAttemptReplacement || filed) return;
    filed = true;  // a node appends its upload's entry while the scan's copy waits
    std::ofstream(listing_, std::ios::binary | std::ios::app) << upload << "\r\n";
  });
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(ReadAll(listing_), kCleanListing + upload + "\r\n");
  EXPECT_EQ(ReadAll(listing_.string() + ".BAK"), kStampedListing + upload + "\r\n");
}

TEST_F(ReplacementTest, AFailedReplacementLeavesTheListingAndSaysSo) {
  files_.FailCall(Operation::kAttemptReplacement, 1, dos::kDataError);
  EXPECT_EQ(Run(), 1);
  EXPECT_NE(rows_[16].find("Unable to Replace "), std::string::npos) << rows_[16];
  EXPECT_EQ(ReadAll(listing_), kStampedListing);
  EXPECT_FALSE(fs::exists(listing_.string() + ".###"));
  EXPECT_EQ(Logged(), "unable to replace: Data error");
}

// The row's text from a zero-based cell on, `length` cells long.
std::string CellText(const TextScreen& screen, int row, int column, size_t length) {
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    text += static_cast<char>(screen.At(row, column + static_cast<int>(i)).character);
  }
  return text;
}

// A row's attributes, a hex digit pair a cell.
std::string Colours(const TextScreen& screen, int row) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string colours;
  for (int column = 0; column < TextScreen::kColumns; ++column) {
    const uint8_t attribute = screen.At(row, column).attribute;
    colours += kDigits[attribute >> 4];
    colours += kDigits[attribute & 0x0F];
  }
  return colours;
}

// A listing's path of three status rows puts the fourth one (with --scanned) on the lower
// screen's top row: there, and only there, the notices and the light-red line of a listing left
// as it was stand a row lower. Without --scanned the lower screen stays where it always is,
// whatever the path. Both runs count the same lines and removed stamps, so that apart from the
// fourth row and the lower screen's rows their screens are the same cell for cell.
TEST_F(ReplacementTest, ScannedTheLowerScreenMovesDownARowOnlyWhereTheKeptRowWouldStandOnIt) {
  const std::string other_head = "OTHER.ZIP   ";
  const std::string other_stamped = other_head + kStamped.substr(other_head.size());
  const std::string other_plain = other_head + kOriginal.substr(other_head.size());
  const std::string stamped_twice =
      kStampedListing + other_stamped + "\r\n" + kContinuation + "\r\n";
  const std::string stamped_once = kStampedListing + other_plain + "\r\n" + kContinuation + "\r\n";
  const fs::path list = directory_ / "scanned.lst";
  std::ofstream(list, std::ios::binary) << "FILENAME.ZIP\n";
  const struct {
    const char* what;
    size_t path_length;  // the listing's path; 0 for the scratch directory's DIR15
    int kept_row;        // 1-based, with --scanned
    int notice_top;      // 1-based, with --scanned
  } paths[] = {
      {"a path of one row", 0, 15, 17},
      {"a path of two rows", 141, 16, 17},
      {"the shortest path of three", 142, 17, 18},
      {"the longest path of three", 221, 17, 18},
      {"a path of four rows", 222, 18, 17},
  };
  enum class End { kRetried, kGaveUp, kFailed };
  const struct {
    const char* what;
    End end;
    int exit_code;
    int resting_row;  // 1-based, below an unmoved lower screen
  } ends[] = {
      {"replaced after a countdown", End::kRetried, 0, 23},
      {"gave up at once", End::kGaveUp, 75, 24},
      {"unable to replace", End::kFailed, 1, 24},
  };
  const fs::path scratch_listing = listing_;
  for (const auto& path : paths) {
    listing_ = scratch_listing;
    if (path.path_length != 0) {
      const size_t taken = directory_.string().size() + std::string("/D/DIR15").size();
      ASSERT_LT(taken, path.path_length);
      const fs::path deep = directory_ / ("D" + std::string(path.path_length - taken, 'd'));
      fs::create_directories(deep);
      listing_ = deep / "DIR15";
      ASSERT_EQ(listing_.string().size(), path.path_length);
    } else {
      ASSERT_LE(listing_.string().size(), size_t{61}) << "the scratch directory's path is long";
    }
    for (const auto& end : ends) {
      const std::string what = std::string(path.what) + ", " + end.what;
      TextScreen without;
      for (const bool scanned : {false, true}) {
        std::ofstream(listing_, std::ios::binary) << (scanned ? stamped_twice : stamped_once);
        fs::remove(listing_.string() + ".BAK");
        std::vector<std::string> options;
        if (scanned) options.push_back("--scanned=" + list.string());
        if (end.end == End::kGaveUp) options.push_back("--wait=0");
        if (end.end == End::kFailed) {
          files_.FailCall(Operation::kAttemptReplacement, 1, dos::kDataError);
        } else {
          HoldFor(1);
        }
        EXPECT_EQ(Run(options), end.exit_code) << what;
        // Zero-based from here on: the lower screen's top row, and how far it moved.
        const int top = (scanned ? path.notice_top : 17) - 1;
        const int moved = top - 16;
        if (end.end == End::kRetried) {
          EXPECT_EQ(screen_.At(top + 1, 13), (Cell{0xC9, 0x0C})) << what;
          EXPECT_EQ(screen_.At(top + 7, 66), (Cell{0xBC, 0x0C})) << what;
          EXPECT_EQ(CellText(screen_, top + 2, 21, 38), "Sharing Violation Attempting to Update")
              << what;
          // A path too wide for its row leaves it empty; the rows below stay where they are.
          EXPECT_EQ(CellText(screen_, top + 5, 29, 23), "Will Retry in 1 seconds") << what;
          EXPECT_EQ(screen_.At(top + 5, 43), (Cell{'1', 0x0C})) << what;
          EXPECT_EQ(CellText(screen_, top + 6, 31, 18), "<Any Key to Abort>") << what;
        } else {
          const std::string& line = rows_[static_cast<size_t>(top)];
          EXPECT_NE(line.find("- Left As It Was"), std::string::npos) << what << ": " << line;
          EXPECT_EQ(screen_.At(top, 40).attribute, 0x0C) << what;
          EXPECT_EQ(rows_[static_cast<size_t>(top + 1)], "") << what;
        }
        const int resting_row = end.resting_row - 1 + (end.end == End::kRetried ? moved : 0);
        EXPECT_EQ(cursor_, (CursorPosition{resting_row, 0})) << what;
        if (!scanned) {
          without = screen_;
          continue;
        }
        const int kept = path.kept_row - 1;
        const bool covered = kept >= top;
        if (!covered) {
          EXPECT_EQ(rows_[static_cast<size_t>(kept)], "Warnings Kept   : 1") << what;
          EXPECT_EQ(screen_.At(kept, 0).attribute, 0x0E) << what;
        }
        // Every other cell as without --scanned, the lower screen's a row lower where it moved;
        // a covered fourth row keeps its colour under the blanks, as the notices leave colours.
        for (int row = 0; row < TextScreen::kRows; ++row) {
          if (row == kept && !covered) continue;
          const int row_without = row >= top ? row - moved : row;
          EXPECT_EQ(CellText(screen_, row, 0, TextScreen::kColumns),
                    CellText(without, row_without, 0, TextScreen::kColumns))
              << what << ", row " << row + 1;
          if (row == kept) continue;
          EXPECT_EQ(Colours(screen_, row), Colours(without, row_without))
              << what << ", row " << row + 1;
        }
      }
    }
  }
}

TEST(RetryWaitTest, IsUnlimitedOnlyOnATerminalWithoutAWaitGiven) {
  const struct {
    TerminalPresence terminal;
    std::optional<int> asked;
    std::optional<int> wait;
  } cases[] = {
      {TerminalPresence::kTerminal, std::nullopt, std::nullopt},
      {TerminalPresence::kNoTerminal, std::nullopt, 600},
      {TerminalPresence::kTerminal, 30, 30},
      {TerminalPresence::kNoTerminal, 30, 30},
      {TerminalPresence::kNoTerminal, 0, 0},
      {TerminalPresence::kTerminalWithLog, std::nullopt, 600},
      {TerminalPresence::kTerminalWithLog, 30, 30},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RetryWait(c.terminal, c.asked), c.wait)
        << static_cast<int>(c.terminal) << " " << c.asked.value_or(-1);
  }
}

// Without a terminal no key can end the retrying: after ten minutes the run gives up, the
// listing as it was and the copy gone.
TEST_F(ReplacementTest, WithoutATerminalTheRetryingGivesUpAfterTenMinutes) {
  RemoveTerminal();
  HoldFor(1000);
  EXPECT_EQ(Run(), 75);
  EXPECT_EQ(ReadAll(listing_), kStampedListing);
  EXPECT_FALSE(fs::exists(listing_.string() + ".###"));
  EXPECT_FALSE(fs::exists(listing_.string() + ".BAK"));
  EXPECT_GT(clock_.Now(), std::chrono::seconds(599));
  EXPECT_LE(clock_.Now(), std::chrono::seconds(600));
  EXPECT_EQ(Logged(), "held open by another process, gave up after 600 s, left as it was");
}

// The countdown never shows more than the time left: the last one starts at the pauses that
// still fit, and the attempt after it is the last, so the run ends when the box says it does.
TEST_F(ReplacementTest, AWaitGivenEndsTheRetryingOnATerminalToo) {
  const struct {
    std::string option;
    int64_t seconds;
    int attempts;  // the refused attempts: the first, one after each countdown
  } cases[] = {{"--wait=0", 0, 1}, {"--wait=1", 1, 2},   {"--wait=3", 3, 2},  {"--wait=5", 5, 2},
               {"--wait=9", 9, 2}, {"--wait=10", 10, 3}, {"--wait=20", 20, 4}};
  for (const auto& c : cases) {
    clock_ = FakeClock();
    HoldFor(1000);
    std::vector<std::chrono::nanoseconds> attempts;
    files_.BeforeEachCall([&](Operation operation) {
      if (operation == Operation::kAttemptReplacement) attempts.push_back(clock_.Now());
    });
    EXPECT_EQ(Run({c.option}), 75) << c.option;
    ASSERT_EQ(attempts.size(), static_cast<size_t>(c.attempts)) << c.option;
    const std::chrono::nanoseconds deadline = attempts.front() + std::chrono::seconds(c.seconds);
    // The last attempt came when the last countdown ended, within a pause of the deadline,
    // and the run gave up right after it.
    EXPECT_LE(attempts.back(), deadline) << c.option;
    EXPECT_GT(attempts.back() + std::chrono::seconds(1), deadline) << c.option;
    EXPECT_EQ(clock_.Now(), attempts.back()) << c.option;
    // The listing's path in capitals, or "the Listing" where it is too long for the row.
    std::string shown = listing_.string();
    for (char& ch : shown) ch = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch;
    const std::string line = FittingText("Gave Up Retrying " + shown + " - Left As It Was",
                                         "Gave Up Retrying the Listing - Left As It Was");
    EXPECT_NE(rows_[16].find(line), std::string::npos) << c.option << ": " << rows_[16];
    EXPECT_EQ(ReadAll(listing_), kStampedListing) << c.option;
    EXPECT_FALSE(fs::exists(listing_.string() + ".###")) << c.option;
    EXPECT_EQ(Logged(), "held open by another process, gave up after " + std::to_string(c.seconds) +
                            " s, left as it was")
        << c.option;
  }
}

// A wait of 0 gives up at the first refusal, with no countdown even on a coarse clock.
TEST_F(ReplacementTest, AWaitOfZeroGivesUpWithoutACountdown) {
  HoldFor(1000);
  EXPECT_EQ(Run({"--wait=0"}), 75);
  EXPECT_EQ(files_.Calls(Operation::kAttemptReplacement), 1);
  EXPECT_EQ(clock_.Now(), std::chrono::nanoseconds(0));
}

TEST_F(ReplacementTest, TheLogLineSaysWhyTheLastAttemptWasRefused) {
  RemoveTerminal();
  HoldFor(1000, AttemptOutcome::kBackupRefused);
  EXPECT_EQ(Run({"--wait=3"}), 75);
  EXPECT_EQ(ReadAll(listing_), kStampedListing);
  EXPECT_TRUE(Logged().starts_with("unable to make the backup DIR15.BAK: ")) << Logged();
  EXPECT_TRUE(Logged().ends_with(", gave up after 3 s, left as it was")) << Logged();
}

TEST_F(ReplacementTest, AReplacementThatCouldNotSeeEveryOpenerSaysSo) {
  RemoveTerminal();
  files_.HideOtherHolders();
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(ReadAll(listing_), kCleanListing);
  EXPECT_EQ(Logged(),
            "1 warning removed in 3 lines, old listing kept as DIR15.BAK, replaced without "
            "seeing other users' open files");
}

}  // namespace
}  // namespace board
