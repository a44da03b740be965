// SPDX-License-Identifier: MIT
#include "cleaner.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

#include "fake_clock.h"
#include "fault_injecting_file_system.h"
#include "file_contents.h"
#include "files/channels.h"
#include "files/dos_errors.h"
#include "files/dos_names.h"
#include "model_display.h"
#include "program/entry_layout.h"
#include "program/program_options.h"
#include "project_version.h"
#include "scanned_names.h"
#include "scratch_directory.h"

namespace board {
namespace {

namespace fs = std::filesystem;

// Runs the whole cleaner through RunCleaner on real files in a scratch directory, with a model
// display and a fake clock. The fixture lays down one stamped listing; Run copies the screen, the
// cursor and the log lines into members, and a test compares these with the bytes left on the
// disk. Failures, holders and changes by another node come from a FaultInjectingFileSystem around
// the real one, which has to be set up before Run. The tests whose names begin with Scanned add a
// list of uploads and check which stamps stay.
const std::string kStamped =
    "FILENAME.ZIP     1234  12-01-26  \xF0 WARNING: NEW UPLOAD HAS NOT BEEN SCANNED \xF0";
// The 31 blanks, the bar and one blank put the text at offset 33, where the first 0xF0 stands in
// kStamped. Cleaning drops the stamp and the bar and joins the two lines, so the text keeps its
// column.
const std::string kContinuation = std::string(31, ' ') + "| Abcdefg";

// Each test gets a fixture of its own, with gen holding dir15 and nothing else. The members that
// Run fills are overwritten by the next Run, so a test with several runs has to check between
// them.
class CleanerTest : public ::testing::Test {
 protected:
  // May be called again within a test to put the stamped listing back: create_directory accepts a
  // directory that is already there, and opening the stream truncates the file.
  void SetUp() override {
    directory_ = scratch_.Path();
    fs::create_directory(directory_ / "gen");
    listing_ = directory_ / "gen" / "dir15";
    // The copy and the backup stand beside the listing's real file.
    copy_ = directory_ / "gen" / "dir15.###";
    backup_ = directory_ / "gen" / "dir15.BAK";
    // Binary mode keeps each \r\n as written on hosts that translate line ends. The unnamed stream
    // closes at the end of the statement, so the file is complete before a run reads it.
    std::ofstream(listing_, std::ios::binary) << kStamped << "\r\n"
                                              << kContinuation << "\r\nend\r\n";
  }

  // Display, clock and layer are new for each call, so nothing on the screen carries over from an
  // earlier run. They end with the call, which is why the results are copied out first.
  int Run(FileSystem& files, Replacer& replacer, const std::vector<std::string>& arguments) {
    ModelDisplay display;
    FakeClock clock;
    Layer layer(files, replacer, display, clock);
    const int code = RunCleaner(layer, arguments);
    log_line_ = display.log_line;
    log_lines_ = display.log_lines;
    for (int row = 0; row < TextScreen::kRows; ++row) {
      // RowText is handed a buffer that lasts one turn of the loop, so its text is copied into a
      // string.
      std::array<char, TextScreen::kColumns> buffer{};
      rows_[static_cast<size_t>(row)] = std::string(layer.screen.RowText(row, buffer));
      for (int column = 0; column < TextScreen::kColumns; ++column) {
        // A row's colour is the attribute of its first character that is not a blank. An empty row
        // leaves colours_ as it was, possibly with the value of an earlier run, so a colour check
        // means something only for a row with text.
        if (layer.screen.At(row, column).character != ' ') {
          colours_[static_cast<size_t>(row)] = layer.screen.At(row, column).attribute;
          break;
        }
      }
    }
    cursor_ = layer.screen.Cursor();
    return code;
  }
  // One object serves as both the file system and the replacer, so a fault can be set on a read or
  // a write as well as on a replacement attempt.
  int Run(FaultInjectingFileSystem& files, const std::vector<std::string>& arguments) {
    return Run(files, files, arguments);
  }
  int Run(const std::vector<std::string>& arguments) {
    return Run(RealFileSystem(), RealReplacer(), arguments);
  }
  // Cleans the listing with a scanned list (--scanned) of the bytes `list`.
  int RunWithList(const std::string& list) {
    // The list is written anew for each call, so a test can go through several lists with the same
    // file name.
    WriteAll(list_, list);
    return Run({"--scanned=" + list_.string(), listing_.string()});
  }

  // Has to stay ahead of list_, whose initialiser calls scratch_.Path(): members are initialised
  // in the order of their declaration.
  ScratchDirectory scratch_{"cleaner-test"};
  fs::path directory_;
  fs::path listing_;
  fs::path copy_;
  fs::path backup_;
  // Lies beside gen, not in it, so the tests that count the files in gen do not count the list.
  fs::path list_ = scratch_.Path() / "scanned.lst";
  std::array<std::string, TextScreen::kRows> rows_;
  std::string log_line_;
  std::vector<std::string> log_lines_;
  std::array<uint8_t, TextScreen::kRows> colours_{};
  CursorPosition cursor_;
};

TEST_F(CleanerTest, ShowsTheBannerStatusLinesAndCountersAndWritesTheCopy) {
  const std::string lower_case = listing_.string();
  std::string upper_case = lower_case;
  // toupper is undefined for a negative value other than EOF, so the char goes through unsigned
  // char first.
  for (char& c : upper_case) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  // The two blanks ahead of the path are skipped by ListingNames; were they kept, the listing
  // would not be found.
  EXPECT_EQ(Run({"  " + lower_case}), 0);
  EXPECT_EQ(rows_[0], std::string(29, ' ') + " - ZENDUP Version 1.0 -");
  EXPECT_EQ(colours_[0], 0x0C);
  EXPECT_EQ(rows_[1],
            std::string(11, ' ') + "Upload Warning Cleaner by the moktap and zendup Developers");
  EXPECT_EQ(colours_[1], 0x0E);
  EXPECT_EQ(rows_[2], std::string(12, ' ') + "board-tools " + std::string(kProjectVersion) +
                          "  -  Manual: zendup(1) and zendup --help");
  EXPECT_EQ(colours_[2], 0x0A);
  EXPECT_EQ(rows_[3], std::string(6, ' ') + std::string(68, '\xC4'));
  EXPECT_EQ(colours_[3], 0x07);
  EXPECT_EQ(rows_[11], "PCBoard DIR is  : " + upper_case);
  // Counts the lines read, not those written: three go in, and two are left once the stamped line
  // and its continuation are joined.
  EXPECT_EQ(rows_[12], "Processing line : 3");
  EXPECT_EQ(rows_[13], "Warnings Removed: 1");
  EXPECT_EQ(colours_[11], 0x0E);
  EXPECT_EQ(cursor_, (CursorPosition{22, 0}));
  EXPECT_EQ(ReadAll(listing_), "FILENAME.ZIP     1234  12-01-26  Abcdefg\r\nend\r\n");
  // The backup has the old bytes, stamp included, so the listing can be restored from it.
  EXPECT_EQ(ReadAll(backup_), kStamped + "\r\n" + kContinuation + "\r\nend\r\n");
  EXPECT_FALSE(fs::exists(copy_));
}

TEST_F(CleanerTest, AMissingListingGetsTheMissingFileScreen) {
  const struct {
    std::vector<std::string> arguments;
    std::string logged;
  } cases[] = {
      // The real directory, and the name as it was given.
      {{(directory_ / "gen" / ".." / "absent").string()},
       "zendup: " + (directory_ / "absent").string() + ": not found"},
      {{"/no/such/dir15"}, "zendup: /no/such/dir15: not found"},
  };
  for (const auto& [arguments, logged] : cases) {
    EXPECT_EQ(Run(arguments), 0);
    EXPECT_EQ(log_line_, logged);
    EXPECT_EQ(rows_[7], std::string(29, ' ') + "Required File Missing!");
    EXPECT_EQ(colours_[7], 0x0F);
    EXPECT_EQ(rows_[9], std::string(21, ' ') + "Example Usage: ZENDUP C:\\PCB\\GEN\\DIR15");
    EXPECT_EQ(colours_[9], 0x0E);
    EXPECT_EQ(rows_[12], std::string(32, ' ') + "Program Aborted!");
    EXPECT_EQ(colours_[12], 0x0C);
    EXPECT_EQ(cursor_, (CursorPosition{15, 0}));
    // One entry in gen is dir15 itself: a listing that is not there must leave no copy, backup or
    // other file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(directory_ / "gen"), fs::directory_iterator()),
              1);
  }
}

// Each name is one listing with a pass of its own and a log line of its own; the run's exit
// code is the most serious of them.
TEST_F(CleanerTest, SeveralListingsAreEachCleanedAndLoggedInTurn) {
  const fs::path gen = directory_ / "gen";
  std::ofstream(gen / "dir16", std::ios::binary) << "plain\r\n";
  // A backup from before the run. The pass over dir16 finds no stamp and so must not touch it, and
  // naming it as an operand must not clean it.
  std::ofstream(gen / "dir16.BAK", std::ios::binary) << "old\r\n";
  fs::create_directory(gen / "dir17");
  const auto g = [&gen](const char* name) { return (gen / name).string(); };
  FaultInjectingFileSystem files(RealFileSystem());
  // Only the directory dir17 ends in 1; the other four end in 0, and a success after or before it
  // does not lower the code. The name dir16.bak is given in lower case but logged as the disk
  // spells it.
  EXPECT_EQ(Run(files, {g("dir15"), g("dir16"), g("absent"), g("dir16.bak"), g("dir17")}), 1);
  EXPECT_EQ(log_lines_, (std::vector<std::string>{
                            "zendup: " + g("dir15") +
                                ": 1 warning removed in 3 lines, old listing "
                                "kept as dir15.BAK",
                            "zendup: " + g("dir16") + ": no warning stamps found in 1 line",
                            "zendup: " + g("absent") + ": not found",
                            "zendup: " + g("dir16.BAK") + ": zendup's own backup, left alone",
                            "zendup: " + g("dir17") + ": not a listing",
                        }));
  EXPECT_EQ(ReadAll(listing_), "FILENAME.ZIP     1234  12-01-26  Abcdefg\r\nend\r\n");
  EXPECT_EQ(ReadAll(gen / "dir16.BAK"), "old\r\n");
  // The last pass is the directory's.
  EXPECT_EQ(rows_[11], "PCBoard DIR is  : " + UpperAscii(g("dir17")));
  EXPECT_NE(rows_[16].find("DIR17 Is Not a Listing"), std::string::npos) << rows_[16];
  EXPECT_EQ(colours_[16], 0x0C);
  // One listing's own file alone: a line at the cursor, no screen pass, exit 0.
  EXPECT_EQ(Run({g("DIR15.###")}), 0);
  // The test makes no file DIR15.###, yet the answer is not "not found": the name is what marks a
  // file as the cleaner's own.
  EXPECT_EQ(log_lines_, (std::vector<std::string>{"zendup: " + g("DIR15.###") +
                                                  ": zendup's own copy, left alone"}));
  EXPECT_TRUE(rows_[0].ends_with("ZENDUP's Own Copy - Left Alone")) << rows_[0];
  // The ending counts in lower case too, and the name is logged as it was given.
  EXPECT_EQ(Run({g("dir15.jrn")}), 0);
  EXPECT_EQ(log_line_, "zendup: " + g("dir15.jrn") + ": zendup's own journal, left alone");
}

// A listing without stamps is only read: its copy, lines cut by the read-ahead's ends and a
// last line without its line end included, is never written, and goes.
TEST_F(CleanerTest, AListingWithoutStampsIsReadWithoutAWrite) {
  // Lines of 42 bytes, 40 and the line end, are added until they pass two channel buffers by 1000
  // bytes. They look like continuation lines, but no stamped line goes before them, so they are
  // plain text and have to stay.
  std::string listing;
  while (listing.size() < 2 * ChannelTable::kBufferSize + 1000) listing += kContinuation + "\r\n";
  listing += "last";
  WriteAll(listing_, listing);
  FaultInjectingFileSystem files(RealFileSystem());
  EXPECT_EQ(Run(files, {listing_.string()}), 0);
  // Comparing the listing afterwards would not be enough, since a copy written and thrown away
  // leaves the same bytes. The count of writes tells the difference.
  EXPECT_EQ(files.Calls(FaultInjectingFileSystem::Operation::kWrite), 0);
  EXPECT_EQ(ReadAll(listing_), listing);
  EXPECT_FALSE(fs::exists(copy_));
  EXPECT_FALSE(fs::exists(backup_));
}

// Most serious does not mean largest: 1 outranks 75, and 75 outranks 0. With the first listing
// held, the run ends in 75, and naming the folder as well turns that into 1.
TEST_F(CleanerTest, TheExitCodeIsTheMostSeriousOfTheRun) {
  const fs::path gen = directory_ / "gen";
  std::ofstream(gen / "dir16", std::ios::binary) << kStamped << "\r\n" << kContinuation << "\r\n";
  const std::string dir15 = listing_.string();
  const std::string dir16 = (gen / "dir16").string();
  const std::string folder = gen.string();
  const struct {
    std::vector<std::string> arguments;
    bool first_held;  // the first listing's replacement finds it held
    int exit_code;
  } cases[] = {
      {{dir15, dir16}, false, 0},
      {{"--wait=0", dir15, dir16}, true, 75},
      {{"--wait=0", dir15, folder, dir16}, true, 1},
      {{folder, "--wait=0", dir15}, true, 1},
  };
  for (const auto& c : cases) {
    // The row before may have cleaned both listings, and a listing without stamps makes no
    // replacement attempt that could be refused. So dir15 is stamped again here and dir16 just
    // below.
    SetUp();
    std::ofstream(gen / "dir16", std::ios::binary) << kStamped << "\r\n" << kContinuation << "\r\n";
    FaultInjectingFileSystem files(RealFileSystem());
    // Attempts are counted over the whole run. In the last row the folder comes first but makes no
    // attempt, so the first one is still that of dir15. With --wait=0 this single refusal ends the
    // retrying.
    if (c.first_held) files.AnswerAttempt(1, AttemptOutcome::kHeldOpen);
    EXPECT_EQ(Run(files, c.arguments), c.exit_code) << c.exit_code;
    // Backups are cleared so the next row starts with the two listings alone.
    fs::remove(backup_);
    fs::remove(gen / "dir16.BAK");
  }
}

// Where the program expands wildcards itself (DOS, Windows), a pattern stands for the files it
// matches, and the program's own files among them are left alone.
TEST_F(CleanerTest, AWildcardCleansEveryMatchingListingAndLeavesTheOwnFilesAlone) {
  // DIR* has to match dir15 and dir16 whatever the case, and the two own files with them. It must
  // pass over "other", which does not fit the pattern, and dir9, which fits but is a directory and
  // gets no log line.
  const fs::path gen = directory_ / "gen";
  std::ofstream(gen / "dir16", std::ios::binary) << kStamped << "\r\n" << kContinuation << "\r\n";
  std::ofstream(gen / "dir15.BAK", std::ios::binary) << "old backup\r\n";
  std::ofstream(gen / "DIR16.JRN", std::ios::binary) << "journal\r\n";
  std::ofstream(gen / "other", std::ios::binary) << kStamped << "\r\n" << kContinuation << "\r\n";
  fs::create_directory(gen / "dir9");
  FaultInjectingFileSystem files(RealFileSystem());
  // Makes the expansion run on a host where the shell would do it, so the test does not depend on
  // the platform.
  files.ExpandWildcardsItself();
  const auto g = [&gen](const char* name) { return (gen / name).string(); };
  EXPECT_EQ(Run(files, {g("DIR*")}), 0);
  std::vector<std::string> lines = log_lines_;
  // The order in which a directory gives its entries is not fixed, so the lines are sorted before
  // comparing. Capitals sort first, which puts DIR16.JRN on top, and '.' sorts before ':', which
  // puts dir15.BAK ahead of dir15.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "zendup: " + g("DIR16.JRN") + ": zendup's own journal, left alone",
                       "zendup: " + g("dir15.BAK") + ": zendup's own backup, left alone",
                       "zendup: " + g("dir15") +
                           ": 1 warning removed in 3 lines, old listing kept as "
                           "dir15.BAK",
                       "zendup: " + g("dir16") +
                           ": 1 warning removed in 2 lines, old listing kept as "
                           "dir16.BAK",
                   }));
  EXPECT_EQ(ReadAll(gen / "dir16"), "FILENAME.ZIP     1234  12-01-26  Abcdefg\r\n");
  EXPECT_EQ(ReadAll(gen / "DIR16.JRN"), "journal\r\n");
  // Still stamped: this listing would have been cleaned had the pattern reached it.
  EXPECT_EQ(ReadAll(gen / "other"), kStamped + "\r\n" + kContinuation + "\r\n");
  // A pattern that matches nothing is a listing not found, logged as given.
  EXPECT_EQ(Run(files, {g("NONE*")}), 0);
  EXPECT_EQ(log_lines_, (std::vector<std::string>{"zendup: " + g("NONE*") + ": not found"}));
  EXPECT_EQ(rows_[7], std::string(29, ' ') + "Required File Missing!");
}

TEST_F(CleanerTest, ACopyThatCannotBeWrittenIsRemovedAndSaidSo) {
  using Operation = FaultInjectingFileSystem::Operation;
  // nth counts the calls of one operation within a run. The copy is opened first and the listing
  // second, so kOpen 1 fails the copy and kOpen 2 the listing; a change of that order in the
  // cleaner would swap what these rows test.
  const struct {
    const char* name;
    Operation operation;
    int nth;
    DosErrorNumber error;
    const char* message;
    const char* logged;  // the log line's end, up to the reason
  } cases[] = {
      {"the copy cannot be created", Operation::kOpen, 1, dos::kWriteFault, "Unable to Create ",
       ": unable to create the copy dir15.###: "},
      {"the copy cannot be claimed", Operation::kClaimFile, 1, dos::kAccessDenied,
       "Unable to Create ", ": unable to create the copy dir15.###: "},
      {"no lock on the copy to be had", Operation::kClaimFile, 1, dos::kLockViolation,
       "Unable to Create ", ": unable to create the copy dir15.###: "},
      {"the listing cannot be opened", Operation::kOpen, 2, dos::kAccessDenied, "Unable to Read ",
       ": unable to read: "},
      {"the listing cannot be read", Operation::kRead, 1, dos::kDataError, "Unable to Read ",
       ": unable to read: "},
      {"the copy cannot be written", Operation::kWrite, 1, dos::kDiskFull, "Unable to Write ",
       ": unable to write the copy dir15.###: "},
      // The cause, not a missing or unreadable file.
      {"no file handle for the copy", Operation::kOpen, 1, dos::kTooManyOpenFiles,
       " - Too Many Open Files", ": unable to create the copy dir15.###: "},
      {"no file handle for the listing", Operation::kOpen, 2, dos::kTooManyOpenFiles,
       " - Too Many Open Files", ": unable to read: "},
  };
  // Read once for all the rows: each has to leave the listing as it was, so nothing is restored
  // between them.
  const std::string before = ReadAll(listing_);
  for (const auto& c : cases) {
    FaultInjectingFileSystem files(RealFileSystem());
    // The injector is new for each row, so its call counts start again and no fault is left over
    // from the row before.
    files.FailCall(c.operation, c.nth, c.error);
    EXPECT_EQ(Run(files, {listing_.string()}), 1) << c.name;
    EXPECT_NE(rows_[16].find(c.message), std::string::npos) << c.name << ": " << rows_[16];
    EXPECT_EQ(colours_[16], 0x0C) << c.name;
    EXPECT_EQ(ReadAll(listing_), before) << c.name;
    EXPECT_FALSE(fs::exists(copy_)) << c.name;
    const std::string head = "zendup: " + listing_.string() + c.logged;
    // The words after the fixed part are the host's and differ between systems. So just the
    // beginning is compared, and the length check that follows makes sure that a reason was given
    // at all.
    EXPECT_TRUE(log_line_.starts_with(head)) << c.name << ": " << log_line_;
    EXPECT_GT(log_line_.size(), head.size()) << c.name << ": the reason is missing";
  }
}

// A node whose open of the listing shares no reading keeps the scan out: the listing is held,
// waited for as any holder is, within the wait.
TEST_F(CleanerTest, AListingNoOneMayReadIsHeldAndWaitedFor) {
  using Operation = FaultInjectingFileSystem::Operation;
  const std::string before = ReadAll(listing_);
  {
    // Each scan opens the copy, then the listing.
    FaultInjectingFileSystem files(RealFileSystem());
    // Opens 2 and 4 are those of the listing in the first and the second scan. The third scan gets
    // through, hence the "2 retries" in the log line; 60 seconds leave room for them.
    files.FailCall(Operation::kOpen, 2, dos::kSharingViolation);
    files.FailCall(Operation::kOpen, 4, dos::kSharingViolation);
    EXPECT_EQ(Run(files, {"--wait=60", listing_.string()}), 0) << log_line_;
    EXPECT_EQ(ReadAll(backup_), before);
    EXPECT_EQ(log_line_,
              "zendup: " + listing_.string() +
                  ": 1 warning removed in 3 lines, replaced after 2 retries, old listing kept as "
                  "dir15.BAK");
  }
  // The first run left a cleaned listing and a backup. Both are undone so the second run has a
  // stamp to remove and the check for no backup means something.
  fs::remove(backup_);
  std::ofstream(listing_, std::ios::binary | std::ios::trunc) << before;
  FaultInjectingFileSystem files(RealFileSystem());
  files.FailCall(Operation::kOpen, 2, dos::kSharingViolation);
  // With no time to wait, the first refusal is the last, and the run ends in 75 as one that may go
  // through later.
  EXPECT_EQ(Run(files, {"--wait=0", listing_.string()}), 75);
  EXPECT_EQ(ReadAll(listing_), before);
  EXPECT_FALSE(fs::exists(copy_));
  EXPECT_FALSE(fs::exists(backup_));
  EXPECT_NE(log_line_.find(": held open by another process, gave up after 0 s, left as it was"),
            std::string::npos)
      << log_line_;
}

// A disk that takes the copy's bytes without room for them (DOS reports a full disk as a write
// done) leaves the copy short: once closed it is found short and never takes the place.
TEST_F(CleanerTest, ACopyFoundShortOnceClosedIsAFullDisk) {
  const std::string before = ReadAll(listing_);
  FaultInjectingFileSystem files(RealFileSystem());
  // The write reports no error, so the run cannot learn of the loss from it; what is left to go by
  // is the length of the closed copy.
  files.LoseWrite(1);
  EXPECT_EQ(Run(files, {listing_.string()}), 1);
  EXPECT_NE(rows_[16].find("Unable to Write "), std::string::npos) << rows_[16];
  EXPECT_NE(rows_[16].find(" - Disk Full"), std::string::npos) << rows_[16];
  EXPECT_EQ(colours_[16], 0x0C);
  EXPECT_EQ(ReadAll(listing_), before);
  EXPECT_FALSE(fs::exists(copy_));
  // No backup either: the short copy has to be found before the old listing is moved out of its
  // place.
  EXPECT_FALSE(fs::exists(backup_));
  EXPECT_TRUE(log_line_.starts_with("zendup: " + listing_.string() +
                                    ": unable to write the copy dir15.###: "))
      << log_line_;
}

// An allocation that fails (as under `ulimit -v`) at any step of the scan or the replacement ends
// in the light-red line, the listing whole and the copy gone.
TEST_F(CleanerTest, AFailedAllocationLeavesTheListingAndRemovesTheCopy) {
  using Operation = FaultInjectingFileSystem::Operation;
  const std::string before = ReadAll(listing_);
  // Reading and writing belong to the scan, syncing and the attempt to the replacement, so the
  // failure strikes before, during and after the copy is written.
  for (const Operation step :
       {Operation::kRead, Operation::kWrite, Operation::kSync, Operation::kAttemptReplacement}) {
    FaultInjectingFileSystem files(RealFileSystem());
    // Once: the memory an unwound run gives back lets the rest of it go on.
    files.BeforeEachCall([step, thrown = false](Operation operation) mutable {
      if (operation != step || thrown) return;
      // Set before the throw, since nothing after it runs. The flag belongs to the lambda, which
      // is why that is mutable.
      thrown = true;
      throw std::bad_alloc();
    });
    EXPECT_EQ(Run(files, {listing_.string()}), 1) << static_cast<int>(step);
    EXPECT_NE(rows_[16].find("Unable to Clean "), std::string::npos) << rows_[16];
    EXPECT_NE(rows_[16].find(" - Out of Memory"), std::string::npos) << rows_[16];
    EXPECT_EQ(colours_[16], 0x0C) << static_cast<int>(step);
    EXPECT_EQ(ReadAll(listing_), before) << static_cast<int>(step);
    EXPECT_FALSE(fs::exists(copy_)) << static_cast<int>(step);
    EXPECT_EQ(log_line_, "zendup: " + listing_.string() + ": unable to clean: Out of memory");
    // A failure late in the replacement could leave a backup, and the next step is to start from
    // the same files. Removing a file that is not there is no error.
    fs::remove(listing_.string() + ".BAK");
  }
}

// A node that changes the listing just before each of the first `changes` attempts. Entries it
// appends are copied on at the end of the copy, as often as it appends, and the run ends
// with them all in the listing; a change to what was read makes the run read the listing
// again, at most three times, and never loses what the node wrote.
TEST_F(CleanerTest, AGrowingListingIsFollowedAndAChangedOneReadAtMostThreeTimes) {
  using Operation = FaultInjectingFileSystem::Operation;
  const std::string original = ReadAll(listing_);
  const std::string cleaned = "FILENAME.ZIP     1234  12-01-26  Abcdefg\r\nend\r\n";
  // The number makes each entry different, so a lost, doubled or misplaced one shows in the
  // comparison.
  const auto entry = [](int n) {
    return "NEW" + std::to_string(n) + ".ZIP          7  12-24-26  Appended by a node\r\n";
  };
  enum class Change { kAppend, kRewriteTheLastLine };
  // Ten appends still succeed, since following an append uses up no read. With rewrites each
  // change costs one: after two the third read succeeds, and a third change leaves no read over,
  // so that row expects 1.
  const struct {
    Change change;
    int changes;
    int exit_code;
  } cases[] = {{Change::kAppend, 1, 0},
               {Change::kAppend, 3, 0},
               {Change::kAppend, 10, 0},
               {Change::kRewriteTheLastLine, 1, 0},
               {Change::kRewriteTheLastLine, 2, 0},
               {Change::kRewriteTheLastLine, 3, 1}};
  for (const auto& c : cases) {
    const std::string label =
        std::to_string(static_cast<int>(c.change)) + "/" + std::to_string(c.changes);
    WriteAll(listing_, original);
    fs::remove(backup_);
    FaultInjectingFileSystem files(RealFileSystem());
    int changed = 0;
    // Keeps what the node last left in the listing, for comparing with the backup or with the
    // listing itself after the run.
    std::string written = original;
    // Just before an attempt the copy is finished, so this is the latest moment at which a change
    // could be lost. Once the wanted number of changes is made the hook does nothing, and the run
    // can settle.
    files.BeforeEachCall([&](Operation operation) {
      if (operation != Operation::kAttemptReplacement || changed == c.changes) return;
      ++changed;
      if (c.change == Change::kAppend) {
        written += entry(changed);
      } else {
        // Cuts the 5 bytes of "end\r\n" and puts "1nd\r\n" in their place. The length stays the
        // same, so the size of the listing does not give the change away.
        written = original.substr(0, original.size() - 5) + std::to_string(changed) + "nd\r\n";
      }
      if (c.change == Change::kAppend) {
        std::ofstream(listing_, std::ios::binary | std::ios::app) << entry(changed);
      } else {
        // Opened for both reading and writing, the file is not truncated: the bytes are
        // overwritten in place, and the listing is not made empty on the way.
        std::ofstream(listing_, std::ios::binary | std::ios::in | std::ios::out) << written;
      }
    });
    EXPECT_EQ(Run(files, {listing_.string()}), c.exit_code) << label;
    EXPECT_FALSE(fs::exists(copy_)) << label;
    const std::string listed = ReadAll(listing_);
    if (c.change == Change::kAppend) {
      std::string entries;
      for (int n = 1; n <= changed; ++n) entries += entry(n);
      EXPECT_EQ(listed, cleaned + entries) << label;
      // The backup has the new entries too, because it is the listing as it stood when it was
      // replaced, not as it was first read.
      EXPECT_EQ(ReadAll(backup_), original + entries) << label;
      EXPECT_NE(rows_[9].find("Listing Grew While Read - New Entries Added to the Copy (" +
                              std::to_string(c.changes) + ")"),
                std::string::npos)
          << rows_[9];
      // The line count stays at the 3 that the scan read; what was appended shows in the number of
      // times alone.
      EXPECT_EQ(log_line_, "zendup: " + listing_.string() +
                               ": 1 warning removed in 3 lines, entries appended meanwhile "
                               "copied " +
                               std::to_string(c.changes) + (c.changes == 1 ? " time" : " times") +
                               ", old listing kept as dir15.BAK");
      continue;
    }
    EXPECT_NE(rows_[9].find("Listing Changed While Read - Reading It Again"), std::string::npos)
        << rows_[9];
    if (c.exit_code == 0) {
      // The rewritten last line has to be in the cleaned listing, which proves that the copy came
      // from the last read and not from an earlier one.
      EXPECT_EQ(listed, cleaned.substr(0, cleaned.size() - 5) + std::to_string(changed) + "nd\r\n")
          << label;
      EXPECT_EQ(ReadAll(backup_), written) << label;
      // One read comes before the first change and one follows each change, so a single change
      // gives "read 2 times".
      EXPECT_EQ(log_line_, "zendup: " + listing_.string() +
                               ": 1 warning removed in 3 lines, read " +
                               std::to_string(changed + 1) +
                               " times as it changed, old listing kept as dir15.BAK");
    } else {
      // After giving up, the listing is what the node wrote last, stamp and all: neither the
      // cleaned copy nor the first contents.
      EXPECT_EQ(listed, written) << label;
      EXPECT_FALSE(fs::exists(backup_)) << label;
      EXPECT_NE(rows_[16].find("Kept Changing - Left As It Was"), std::string::npos) << rows_[16];
      EXPECT_EQ(colours_[16], 0x0C) << label;
      EXPECT_EQ(log_line_, "zendup: " + listing_.string() +
                               ": kept changing while read 3 times, left as it was");
    }
  }
}

TEST_F(CleanerTest, ALeftoverCopyIsReplacedAndALinkNeverFollowed) {
  if (!kScratchHasSymbolicLinks) GTEST_SKIP() << "no symbolic links here";
  // Left as if by a run that was cut short. It has to be overwritten; refusing it or adding to it
  // would block or spoil the later runs.
  std::ofstream(copy_) << "stale";
  EXPECT_EQ(Run({listing_.string()}), 0);
  EXPECT_EQ(ReadAll(listing_), "FILENAME.ZIP     1234  12-01-26  Abcdefg\r\nend\r\n");
  // The first run removed the stamp, and a listing without one would not have the copy written at
  // all. A new stamp makes the second run write.
  std::ofstream(listing_, std::ios::binary) << kStamped << "\r\n" << kContinuation << "\r\n";
  std::ofstream(directory_ / "victim") << "precious";
  // Opening this name and writing through it would destroy the file it points to, so the check is
  // on that file and not on the link.
  fs::create_symlink(directory_ / "victim", copy_);
  EXPECT_EQ(Run({listing_.string()}), 0);
  EXPECT_EQ(ReadAll(directory_ / "victim"), "precious");
}

// With a scanned list (--scanned=LIST): which stamps go, what the screen and the log line
// say, and a list that cannot be read.

const std::string kIndent(kContinuationIndent);

// An entry's first 32 columns: its file name, size and date.
std::string Head(const std::string& name) {
  // The name is filled up to 17 columns and 15 more follow: "FOO.ZIP" gets 10 blanks. A name over
  // 17 characters would make the unsigned difference wrap to a huge count, so names here have to
  // stay shorter.
  return name + std::string(17 - name.size(), ' ') + "1234  12-01-26 ";
}
std::string Stamped(const std::string& name) { return Head(name) + std::string(kWarningStamp); }
std::string Continuation(const std::string& text) { return kIndent + "| " + text; }
std::string Restored(const std::string& name, const std::string& text) {
  // The head ends at column 32 and one blank follows, so the text starts at offset 33, as in a
  // cleaned line.
  return Head(name) + " " + text;
}

// The last line gets its line end too, so a listing built here ends in \r\n and its line count is
// the number of strings passed in.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Two stamped uploads, FOO.ZIP and BAR.ARJ, an unstamped one, and a last line.
const std::string kListing =
    Lines({Stamped("FOO.ZIP"), Continuation("Foo's text"), Stamped("BAR.ARJ"),
           Continuation("Bar's text"), Restored("OLD.ZIP", "Scanned long ago"), "end"});
// Six lines become four: each stamped line takes in the text of its continuation, and the entry
// without a stamp and the last line stay.
const std::string kBothRestored =
    Lines({Restored("FOO.ZIP", "Foo's text"), Restored("BAR.ARJ", "Bar's text"),
           Restored("OLD.ZIP", "Scanned long ago"), "end"});
// Both lines of BAR.ARJ stay as they were: a kept stamp keeps its continuation line, or the text
// of the entry would stand without its bar.
const std::string kFooRestored =
    Lines({Restored("FOO.ZIP", "Foo's text"), Stamped("BAR.ARJ"), Continuation("Bar's text"),
           Restored("OLD.ZIP", "Scanned long ago"), "end"});
// An entry stamped twice: its continuation line carries the first stamp.
const std::string kTwiceStamped =
    Lines({Stamped("TWICE.ZIP"), kIndent + "|" + std::string(kWarningStamp), Continuation("Text"),
           "end"});

TEST_F(CleanerTest, ScannedOnlyTheStampsOfListedUploadsGoAndTheOthersStayByteForByte) {
  // In the twice-stamped entry the continuation text is itself a stamp, so removing one yields a
  // stamped line again: 1 removed and 0 kept, and the result needs another run. Names have to
  // match whole: "FOO" does not stand for FOO.ZIP, and OLD.ZIP is listed but has no stamp to lose.
  const struct {
    const char* name;
    std::string listing;
    std::string list;
    std::string copy;  // the listing afterwards; the same as before when nothing went
    int removed;
    int kept;
  } cases[] = {
      {"both listed", kListing, "FOO.ZIP\r\nBAR.ARJ\r\n", kBothRestored, 2, 0},
      {"one listed", kListing, "FOO.ZIP\r\n", kFooRestored, 1, 1},
      {"case differences", kListing, "foo.zip\nBar.Arj\n", kBothRestored, 2, 0},
      {"paths", kListing, "/srv/bbs/upload/FOO.ZIP\nC:\\PCB\\UPLOAD\\bar.arj\n", kBothRestored, 2,
       0},
      {"LF and no last line end", kListing, "BAR.ARJ\nFOO.ZIP", kBothRestored, 2, 0},
      {"Ctrl-Z ends the list", kListing,
       "FOO.ZIP\r\n\x1A"
       "BAR.ARJ\r\n",
       kFooRestored, 1, 1},
      {"blanks and empty lines", kListing, "\r\n   FOO.ZIP  \r\n\r\n", kFooRestored, 1, 1},
      {"listed twice", kListing, "FOO.ZIP\nFOO.ZIP\n", kFooRestored, 1, 1},
      {"empty list", kListing, "", kListing, 0, 2},
      {"no match", kListing, "FOO.ARJ\nFOO\nOLD.ZIP\n", kListing, 0, 2},
      {"wildcards are names", kListing, "*.ZIP\n????.ARJ\n*\n", kListing, 0, 2},
      {"a path line too long", kListing,
       std::string(kLongestScannedLine, '/') + "FOO.ZIP\nBAR.ARJ\n",
       Lines({Stamped("FOO.ZIP"), Continuation("Foo's text"), Restored("BAR.ARJ", "Bar's text"),
              Restored("OLD.ZIP", "Scanned long ago"), "end"}),
       1, 1},
      {"stamped twice, listed: one stamp goes", kTwiceStamped, "TWICE.ZIP\n",
       Lines({Stamped("TWICE.ZIP"), Continuation("Text"), "end"}), 1, 0},
      {"stamped twice, not listed", kTwiceStamped, "FOO.ZIP\n|\n", kTwiceStamped, 0, 1},
      {"no stamps", Lines({Restored("OLD.ZIP", "Text"), "end"}), "OLD.ZIP\n",
       Lines({Restored("OLD.ZIP", "Text"), "end"}), 0, 0},
  };
  for (const auto& c : cases) {
    // Clears the backup of the row before, so its presence below tells about this row alone.
    fs::remove(backup_);
    WriteAll(listing_, c.listing);
    // Each row ends in 0, including those where the list matches nothing: sparing all the stamps
    // is no failure.
    EXPECT_EQ(RunWithList(c.list), 0) << c.name;
    EXPECT_EQ(ReadAll(listing_), c.copy) << c.name;
    // A backup exists exactly when something was removed; a run that keeps each stamp has nothing
    // to replace.
    EXPECT_EQ(fs::exists(backup_), c.removed > 0) << c.name;
    if (c.removed > 0) {
      EXPECT_EQ(ReadAll(backup_), c.listing) << c.name;
    }
    EXPECT_FALSE(fs::exists(copy_)) << c.name;
    // A counter that never rose shows its label and no number, so 0 is expected as the bare label,
    // not as " 0".
    EXPECT_EQ(rows_[13], "Warnings Removed:" +
                             (c.removed > 0 ? " " + std::to_string(c.removed) : std::string()))
        << c.name;
    EXPECT_EQ(rows_[14],
              "Warnings Kept   :" + (c.kept > 0 ? " " + std::to_string(c.kept) : std::string()))
        << c.name;
    EXPECT_EQ(colours_[14], 0x0E) << c.name;
  }
}

TEST_F(CleanerTest, ScannedTheLogLineCountsTheKeptStampsAndTheIgnoredLines) {
  const std::string head = "zendup: " + listing_.string() + ": ";
  // The last row has two lines too long for a name, 5000 and 300 characters. They are counted and
  // skipped, and BAR.ARJ after them still takes effect, so one bad line does not end the reading
  // of the list.
  const struct {
    std::string list;
    std::string logged;
  } cases[] = {
      {"FOO.ZIP\n",
       "1 warning removed, 1 kept (not in the scanned list) in 6 lines, old "
       "listing kept as dir15.BAK"},
      {"FOO.ZIP\nBAR.ARJ\n",
       "2 warnings removed, 0 kept (not in the scanned list) in 6 lines, "
       "old listing kept as dir15.BAK"},
      {"", "no warning removed, 2 kept (not in the scanned list) in 6 lines, left as it was"},
      {std::string(5000, 'x') + "\n" + std::string(300, 'y') + "\nBAR.ARJ\n",
       "1 warning removed, 1 kept (not in the scanned list) in 6 lines, 2 lines of the scanned "
       "list ignored as too long for a file name, old listing kept as dir15.BAK"},
  };
  for (const auto& c : cases) {
    fs::remove(backup_);
    WriteAll(listing_, kListing);
    EXPECT_EQ(RunWithList(c.list), 0);
    EXPECT_EQ(log_line_, head + c.logged);
  }
  // With no stamp there is nothing to keep, so the log line is the same as without a list.
  WriteAll(listing_, Lines({"plain", "end"}));
  EXPECT_EQ(RunWithList("FOO.ZIP\n"), 0);
  EXPECT_EQ(log_line_, head + "no warning stamps found in 2 lines");
}

TEST_F(CleanerTest, ScannedTheFourthRowStandsBelowTheStatusLinesAndMovesNothingElse) {
  // Every stamp kept: the message stands where the one of a listing without stamps stands.
  WriteAll(listing_, kListing);
  EXPECT_EQ(RunWithList("OTHER.ZIP\n"), 0);
  EXPECT_EQ(rows_[12], "Processing line : 6");
  EXPECT_EQ(rows_[14], "Warnings Kept   : 2");
  EXPECT_EQ(rows_[15], "");
  EXPECT_EQ(rows_[16],
            std::string(11, ' ') + "No Warning Removed - No Stamped Upload in the Scanned List");
  // One row lower than without a list, since the row of kept warnings is added to the screen.
  EXPECT_EQ(cursor_, (CursorPosition{23, 0}));
  // Without --scanned the row stays empty, the screen as it always was.
  EXPECT_EQ(Run({listing_.string()}), 0);
  // The run before kept both stamps, so this one, without a list, finds and removes the two in the
  // same file.
  EXPECT_EQ(rows_[13], "Warnings Removed: 2");
  EXPECT_EQ(rows_[14], "");
  EXPECT_EQ(cursor_, (CursorPosition{22, 0}));
  // A failure's light-red line stays two rows below the status lines.
  WriteAll(listing_, kListing);
  FaultInjectingFileSystem files(RealFileSystem());
  // The write fails after the stamps were counted: FOO.ZIP is not in the list, so its stamp shows
  // as the 1 kept although no copy comes of the run.
  files.FailCall(FaultInjectingFileSystem::Operation::kWrite, 1, dos::kDiskFull);
  WriteAll(list_, "BAR.ARJ\n");
  EXPECT_EQ(Run(files, {"--scanned=" + list_.string(), listing_.string()}), 1);
  EXPECT_EQ(rows_[14], "Warnings Kept   : 1");
  EXPECT_EQ(rows_[15], "");
  EXPECT_NE(rows_[16].find("Unable to Write"), std::string::npos) << rows_[16];
  EXPECT_EQ(colours_[16], 0x0C);
  EXPECT_EQ(ReadAll(listing_), kListing);
}

TEST_F(CleanerTest, ScannedAListThatCannotBeReadChangesNothing) {
  fs::create_directory(directory_ / "lists");
  // The first two rows need no injected fault: their error is dos::kNone, and the path itself
  // cannot be read as a list. The last two name a good list and make its first read or open fail.
  const struct {
    const char* name;
    fs::path list;
    FaultInjectingFileSystem::Operation failed;
    DosErrorNumber error;
    std::string reason;  // the system's words where empty
    std::string shown;
  } cases[] = {
      {"missing", directory_ / "absent.lst", FaultInjectingFileSystem::Operation::kReleaseClaim,
       dos::kNone, "", "Not Found - Nothing Changed"},
      {"a directory", directory_ / "lists", FaultInjectingFileSystem::Operation::kReleaseClaim,
       dos::kNone, "", "Nothing Changed"},
      {"unreadable", list_, FaultInjectingFileSystem::Operation::kRead, dos::kDataError,
       "Data error", "Nothing Changed"},
      {"too many open files", list_, FaultInjectingFileSystem::Operation::kOpen,
       dos::kTooManyOpenFiles, "Too many open files", "Too Many Open Files - Nothing Changed"},
  };
  WriteAll(list_, "FOO.ZIP\n");
  for (const auto& c : cases) {
    WriteAll(listing_, kListing);
    FaultInjectingFileSystem files(RealFileSystem());
    // The first call of the run is meant for the list, which is read before a listing is opened.
    // That order is what makes "nothing changed" true.
    files.FailCall(c.failed, 1, c.error);
    EXPECT_EQ(Run(files, {"--scanned=" + c.list.string(), listing_.string()}), 1) << c.name;
    const std::string head = "zendup: " + c.list.string() + ": unable to read the scanned list: ";
    const std::string tail = ", nothing changed";
    if (c.reason.empty()) {
      // The size check demands some words between the two fixed parts, whatever the host calls the
      // error.
      EXPECT_TRUE(log_line_.starts_with(head) && log_line_.ends_with(tail) &&
                  log_line_.size() > head.size() + tail.size())
          << c.name << ": " << log_line_;
    } else {
      EXPECT_EQ(log_line_, head + c.reason + tail) << c.name;
    }
    EXPECT_NE(rows_[11].find("Unable to Read the Scanned List"), std::string::npos) << c.name;
    // Drops the blanks that centre the line. On an empty row substr would throw, which fails the
    // test as well.
    EXPECT_EQ(rows_[12].substr(rows_[12].find_first_not_of(' ')), c.shown) << c.name;
    EXPECT_EQ(colours_[11], 0x0C) << c.name;
    EXPECT_EQ(ReadAll(listing_), kListing) << c.name;
    EXPECT_EQ(std::distance(fs::directory_iterator(directory_ / "gen"), fs::directory_iterator()),
              1)
        << c.name << ": the listing alone";
  }
}

// An empty name must not pass for no list at all: the run would then remove the warnings of
// uploads that were not scanned. Without "=" the option does not take the listing's name as its
// list either.
TEST_F(CleanerTest, ScannedAnEmptyListNameIsAUsageError) {
  WriteAll(listing_, kListing);
  EXPECT_EQ(Run({"--scanned=", listing_.string()}), kUsageExitCode);
  EXPECT_EQ(Run({"--scanned", listing_.string()}), kUsageExitCode);
  EXPECT_EQ(ReadAll(listing_), kListing);
}

}  // namespace
}  // namespace board
