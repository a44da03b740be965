// SPDX-License-Identifier: MIT
#include "stamper.h"
#include "stamper_command_line.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

#include "fake_clock.h"
#include "fault_injecting_file_system.h"
#include "file_contents.h"
#include "files/dos_errors.h"
#include "model_display.h"
#include "scratch_directory.h"

namespace board {
namespace {

namespace fs = std::filesystem;

// Runs the stamper on real files in a scratch directory, with a model display and a fake clock,
// and checks what it leaves on disk, on the screen and in the log line. A test writes a
// description, calls Run, then looks at the files and at the fixture fields that Run filled from
// the finished screen. Failures come from a file system wrapper that is told which call of which
// operation is to fail. The closing test reads command lines alone, without the fixture or a run.
const std::string kStamp(kWarningStamp);
// After 31 blanks the '|' takes index 31, so displaced text starts at index 32, the column it had
// on the first line.
const std::string kIndent(31, ' ');

// Runs the stamper in a fresh directory of its own.
class StamperTest : public ::testing::Test {
 protected:
  // The stamper looks for its files in the current directory, which belongs to the whole process.
  // The old one is therefore remembered before the change, so that TearDown can go back to it.
  void SetUp() override {
    directory_ = scratch_.Path();
    previous_ = fs::current_path();
    fs::current_path(directory_);
  }
  // Runs before the members are destroyed, so the process no longer stands in the scratch
  // directory when scratch_ goes.
  void TearDown() override { fs::current_path(previous_); }

  // Each call builds its own display, clock and layer, which end with the call. What the tests
  // look at is copied into the fixture's fields first, so those fields describe the latest run and
  // are overwritten by the next.
  int Run(FileSystem& files, Replacer& replacer, const EnvironmentBlock& environment) {
    ModelDisplay display;
    FakeClock clock;
    Layer layer(files, replacer, display, clock);
    const int code = RunStamper(layer, environment);
    log_line_ = display.log_line;
    for (int row = 0; row < TextScreen::kRows; ++row) {
      std::array<char, TextScreen::kColumns> buffer{};
      // The row is copied into a string because the buffer it may be read through ends with this
      // pass of the loop.
      rows_[static_cast<size_t>(row)] = std::string(layer.screen.RowText(row, buffer));
      // One cell stands for the row's colour. Column 40 lies in the middle, where centered
      // messages have text: "Program Aborted!" after 32 blanks covers columns 32 to 47. Attribute
      // 0x0C is light red on black.
      red_[static_cast<size_t>(row)] = layer.screen.At(row, 40).attribute == 0x0C;
    }
    cursor_ = layer.screen.Cursor();
    return code;
  }
  // The same object serves as file system and as replacer, so a test can count or fail the
  // replacement step along with opens, reads and writes.
  int Run(FaultInjectingFileSystem& files, const EnvironmentBlock& environment = {"PCBNODE=3"}) {
    return Run(files, files, environment);
  }
  int Run(const EnvironmentBlock& environment = {"PCBNODE=3"}) {
    return Run(RealFileSystem(), RealReplacer(), environment);
  }
  // Knows one permitted name, UPDESC.3. It suits tests that stamp node 3 and put nothing else in
  // the directory; a test with further files has to check for leftovers in another way.
  bool Leftovers() const {
    for (const auto& entry : fs::directory_iterator(directory_)) {
      if (entry.path().filename() != "UPDESC.3") return true;
    }
    return false;
  }

  ScratchDirectory scratch_{"stamper-test"};
  // The scratch path, kept for the log lines, which give a description's full path.
  fs::path directory_;
  fs::path previous_;
  std::array<std::string, TextScreen::kRows> rows_;
  std::string log_line_;
  std::array<bool, TextScreen::kRows> red_{};
  CursorPosition cursor_;
};

// Each case is a description before and after one run, compared byte for byte. The first line is
// cut after 32 characters, the stamp follows, and the rest goes behind the '|' of a new line,
// which is made even when there is no rest.
TEST_F(StamperTest, StampsTheFirstLineAndMovesItsTextToAContinuationLine) {
  // Forty characters with "Abcdefg" at index 33. The cut at 32 leaves the blank at index 31 on the
  // first line and moves the one at index 32 with the text, hence "| Abcdefg" in the expected
  // results.
  const std::string forty = "FILENAME.ZIP     1234  12-01-26  Abcdefg";
  const std::string head = forty.substr(0, 32);
  // Shorter than the cut: the stamp follows the tenth character directly, without padding to 32.
  const std::string ten = "SHORT.TXT ";
  // Longer than the channel's buffer: it passes through in pieces, every byte kept.
  std::string long_text;
  // The numbered words differ from one another, so a piece lost, doubled or swapped at a buffer
  // boundary changes the result.
  for (int i = 0; long_text.size() < 3 * ChannelTable::kBufferSize; ++i) {
    long_text += " word" + std::to_string(i);
  }
  // Line ends are made uniform on the way through: a lone CR becomes CR LF, and a last line
  // without an end gets one. An LF is plain data, so in the LF-only case everything after the cut,
  // "second" included, is one displaced text that ends in a single CR LF. A Ctrl-Z ends the data
  // wherever it stands: neither it nor what follows is kept, and as the first byte it makes the
  // file count as empty.
  const struct {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"40 characters", forty + "\r\n", head + kStamp + "\r\n" + kIndent + "| Abcdefg\r\n"},
      {"exactly 32", head + "\r\nnext\r\n", head + kStamp + "\r\n" + kIndent + "|\r\nnext\r\n"},
      {"32 without the separator", head.substr(0, 31) + "x\r\n",
       head.substr(0, 31) + "x" + kStamp + "\r\n" + kIndent + "|\r\n"},
      {"10 characters", ten + "\r\n", ten + kStamp + "\r\n" + kIndent + "|\r\n"},
      {"empty file", "", kStamp + "\r\n" + kIndent + "|\r\n"},
      {"no line end", forty, head + kStamp + "\r\n" + kIndent + "| Abcdefg\r\n"},
      {"further lines, a lone CR", forty + "\r\n" + kIndent + "| more\rlast",
       head + kStamp + "\r\n" + kIndent + "| Abcdefg\r\n" + kIndent + "| more\r\nlast\r\n"},
      {"LF-only lines are one line", forty + "\nsecond\n",
       head + kStamp + "\r\n" + kIndent + "| Abcdefg\nsecond\n\r\n"},
      {"Ctrl-Z ends the data",
       forty + "\r\nkept\x1A"
               "gone\r\n",
       head + kStamp + "\r\n" + kIndent + "| Abcdefg\r\nkept\r\n"},
      {"Ctrl-Z first", "\x1A" + forty + "\r\n", kStamp + "\r\n" + kIndent + "|\r\n"},
      {"a lone CR among CR LF lines, a Ctrl-Z after them", forty + "\r\na\r\nb\rc\r\nd\r\ne\x1A",
       head + kStamp + "\r\n" + kIndent + "| Abcdefg\r\na\r\nb\r\nc\r\nd\r\ne\r\n"},
      {"a first line longer than the buffer", head + long_text + "\r\nnext\r\n",
       head + kStamp + "\r\n" + kIndent + "|" + long_text + "\r\nnext\r\n"},
      {"further lines longer than the buffer", forty + "\r\n" + long_text + "\r\n" + long_text,
       head + kStamp + "\r\n" + kIndent + "| Abcdefg\r\n" + long_text + "\r\n" + long_text +
           "\r\n"},
  };
  // Every case writes the description afresh, so the stamped file of the case before does not
  // matter.
  for (const auto& c : cases) {
    WriteAll("UPDESC.3", c.before);
    EXPECT_EQ(Run(), 0) << c.name;
    EXPECT_EQ(ReadAll("UPDESC.3"), c.after) << c.name;
    EXPECT_FALSE(Leftovers()) << c.name;
  }
}

// Beside many other files a run costs what it costs beside none: the names it looks for are
// found as given, and its working file is made under its own name, so no directory is read.
TEST_F(StamperTest, ARunReadsNoDirectoryWhenTheNamesAreThereAsGiven) {
  WriteAll("UPDESC.3", "FILENAME.ZIP     1234  12-01-26  Abcdefg\r\n");
  for (int i = 0; i < 20; ++i) WriteAll("FILE" + std::to_string(i) + ".ZIP", "");
  FaultInjectingFileSystem files;
  EXPECT_EQ(Run(files), 0);
  // Exit code 0 is also given when there is no description, so the log line has to prove that this
  // run did stamp before the count below means anything.
  EXPECT_TRUE(log_line_.ends_with(": stamped")) << log_line_;
  EXPECT_EQ(files.Calls(FaultInjectingFileSystem::Operation::kListDirectory), 0);
}

// A batch run again on a retried upload: the description keeps its one stamp, byte for byte,
// and the run says so.
TEST_F(StamperTest, AnAlreadyStampedDescriptionIsLeftAsItIs) {
  // Also 33 characters before the text, so the cut at 32 moves " Text" and the continuation line
  // reads "| Text".
  const std::string line = "FILENAME.ZIP     1234  12-01-26  Text";
  const std::string once = line.substr(0, 32) + kStamp + "\r\n" + kIndent + "| Text\r\n";
  // The first line decides. The opening of the mark is enough there, without the full stamp or a
  // line end, while a stamp on the second line does not count and the description is stamped as
  // usual.
  const struct {
    const char* name;
    std::string before;
  } cases[] = {
      {"stamped by moktap", once},
      {"a short line stamped", "SHORT.TXT" + kStamp + "\r\n" + kIndent + "|\r\nnext\r\n"},
      {"an empty description stamped", kStamp + "\r\n" + kIndent + "|\r\n"},
      {"the mark alone, no line end", line.substr(0, 33) + "\xF0 WARNING:"},
      {"a stamp on the second line only", line + "\r\n" + once},
  };
  for (const auto& c : cases) {
    WriteAll("UPDESC.3", c.before);
    // False for the last case alone, the one that begins with the unstamped line. The others
    // differ from that line by index 33 at the latest, so find gives something other than 0.
    const bool stamped = c.before.find(line + "\r\n") != 0;
    EXPECT_EQ(Run(), 0) << c.name;
    EXPECT_FALSE(Leftovers()) << c.name;
    // The unstamped case must have changed; the log and screen texts below belong to a description
    // left alone.
    if (!stamped) {
      EXPECT_NE(ReadAll("UPDESC.3"), c.before) << c.name;
      continue;
    }
    EXPECT_EQ(ReadAll("UPDESC.3"), c.before) << c.name;
    EXPECT_EQ(log_line_, "moktap: " + (directory_ / "UPDESC.3").string() + ": already stamped")
        << c.name;
    // The message has 41 characters, which leaves 39 blanks on an 80-column row; the odd one goes
    // to the left, making 20.
    EXPECT_EQ(rows_[4], std::string(20, ' ') + "UPDESC.3 Already Stamped - Left As It Was")
        << c.name;
  }
}

TEST_F(StamperTest, ShowsTheBannerBelowWhatTheScreenHeld) {
  WriteAll("UPDESC.3", "x\r\n");
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(rows_[0], "");
  // Compares where the text starts, not the whole row, so what follows the version is left open.
  EXPECT_EQ(rows_[2].find("Moktap version 1.0  "), size_t{11});
  EXPECT_EQ(rows_[3], std::string(22, ' ') + "Stamping Warning to File Description.");
  // Rows and columns count from 0 here: the banner's second line is row 3, and the cursor waits at
  // the start of the row below.
  EXPECT_EQ(cursor_, (CursorPosition{4, 0}));
}

// A missing description is no failure: the run returns 0, shows the missing-file screen and
// creates nothing. The cases also show which environment entries count and which names are looked
// up as they stand.
TEST_F(StamperTest, MissingDescriptionShowsTheMissingFileScreen) {
  // Joining an empty name ends the path with a separator, so a file name can be appended as it is.
  const std::string here = (directory_ / "").string();
  // The screen and the log may name the file differently: without a node the screen says "UPDESC."
  // and the log UPDESC, with its directory. An entry in lower case or with a longer name, such as
  // PCBNODE2, counts as PCBNODE not being set.
  const struct {
    EnvironmentBlock environment;
    std::string name;
    std::string logged;
  } cases[] = {
      {{"PCBNODE=7"}, "UPDESC.7", here + "UPDESC.7: not found (PCBNODE=7)"},
      // "UPDESC." names the file UPDESC, without an extension.
      {{}, "UPDESC.", here + "UPDESC: not found (PCBNODE not set)"},
      {{"pcbnode=3"}, "UPDESC.", here + "UPDESC: not found (PCBNODE not set)"},
      {{"PCBNODE2=3"}, "UPDESC.", here + "UPDESC: not found (PCBNODE not set)"},
      // Names that lead elsewhere stay as they are.
      {{"PCBNODE=d/3"}, "UPDESC.d/3", "UPDESC.d/3: not found (PCBNODE=d/3)"},
      {{"PCBNODE=*"}, "UPDESC.*", "UPDESC.*: not found (PCBNODE=*)"},
      {{"PCBNODE=?"}, "UPDESC.?", "UPDESC.?: not found (PCBNODE=?)"},
      {{"PCBNODE=5*"}, "UPDESC.5*", "UPDESC.5*: not found (PCBNODE=5*)"},
  };
  // What a node number holding a path would name, outside the current directory's files.
  fs::create_directory("UPDESC.d");
  // Would be found if the slash in "d/3" were followed as a path; its content is checked after the
  // loop.
  WriteAll("UPDESC.d/3", "x\r\n");
  // What a wildcard would match: another node's description, never stamped for this one.
  WriteAll("UPDESC.5", "y\r\n");
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.environment), 0) << c.name;
    EXPECT_EQ(log_line_, "moktap: " + c.logged);
    EXPECT_EQ(rows_[7], std::string(29, ' ') + "Required File Missing!");
    const std::string second = "Unable to Locate " + c.name + " - File Not Found!";
    // The padding is computed because the length of the line changes with the name shown.
    EXPECT_EQ(rows_[9],
              std::string(static_cast<size_t>(CenterPadding(second.size())), ' ') + second);
    EXPECT_EQ(rows_[12], std::string(32, ' ') + "Program Aborted!");
    EXPECT_TRUE(red_[12]);
    EXPECT_EQ(cursor_, (CursorPosition{15, 0}));
    // The directory UPDESC.d and the file UPDESC.5 are the two entries. The iterator does not
    // descend, so a third entry would be something the run had left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(directory_), fs::directory_iterator()), 2)
        << c.name;
  }
  EXPECT_EQ(ReadAll("UPDESC.d/3"), "x\r\n");
  EXPECT_EQ(ReadAll("UPDESC.5"), "y\r\n");
}

// Of two entries with the same name the first wins, and its trailing blank is kept. A name that is
// merely the beginning of an entry's name does not match. An entry with an empty value and an
// absent one give the same result, so callers cannot tell them apart.
TEST_F(StamperTest, EnvironmentValueMatchesTheExactName) {
  const EnvironmentBlock environment = {"PCBNODE2=9", "pcbnode=8", "PCBNODE=3 ", "PCBNODE=4",
                                        "EMPTY="};
  EXPECT_EQ(EnvironmentValue(environment, "PCBNODE"), "3 ");
  EXPECT_EQ(EnvironmentValue(environment, "EMPTY"), "");
  EXPECT_EQ(EnvironmentValue(environment, "PCBNOD"), "");
  EXPECT_EQ(EnvironmentValue(environment, "ABSENT"), "");
}

TEST_F(StamperTest, KeepsTheDescriptionsPermissions) {
  if (!kScratchHasPosixModes) GTEST_SKIP() << "no POSIX modes here";
  WriteAll("UPDESC.3", "x\r\n");
  // Set explicitly, since the mode of a newly written file depends on the process's umask.
  // Stamping puts another file in the description's place, so the mode has to be carried over to
  // it.
  ASSERT_EQ(chmod("UPDESC.3", 0640), 0);
  ASSERT_EQ(Run(), 0);
  struct stat status {};
  ASSERT_EQ(stat("UPDESC.3", &status), 0);
  // The mask drops the file type and keeps the permission bits together with set-user-ID,
  // set-group-ID and sticky.
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(StamperTest, RemovesALeftoverTemporaryFileAndNeverFollowsALink) {
  if (!kScratchHasSymbolicLinks) GTEST_SKIP() << "no symbolic links here";
  WriteAll("UPDESC.3", "fresh\r\n");
  WriteAll("moktap.###", "stale content\r\n");
  ASSERT_EQ(Run(), 0);
  // Old bytes would turn up here if the new text were added to the leftover file or written over
  // part of it.
  EXPECT_EQ(ReadAll("UPDESC.3").find("stale"), std::string::npos);
  WriteAll("victim", "precious");
  fs::create_symlink("victim", "moktap.###");
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(ReadAll("victim"), "precious");
  // exists follows links, and victim is still there, so false means that the link itself is gone.
  EXPECT_FALSE(fs::exists("moktap.###"));
}

// Each case makes one call fail and expects the same outcome: a nonzero exit code, the original
// bytes, no temporary file, a light-red line with a short reason and a log line naming the step.
TEST_F(StamperTest, AnyFailureLeavesTheDescriptionAsItWas) {
  using Operation = FaultInjectingFileSystem::Operation;
  // Longer than two buffers, so that there is a later read and a later write to fail.
  const std::string original = "FILENAME.ZIP     1234  12-01-26  Text\r\n" +
                               std::string(2 * ChannelTable::kBufferSize + 9000, 'x');
  // nth counts calls of one operation: the first kOpen is the description, the second the
  // temporary file, and the claim is counted apart. The reason on the screen depends on the error
  // as well as the step. A refused claim reads "Cannot Lock" for a lock violation but "Cannot
  // Create" for access denied, and a full disk or a lack of file handles is named as such, while
  // the log still tells which step it hit.
  const struct {
    const char* name;
    Operation operation;
    int nth;
    DosErrorNumber error;
    const char* reason;
    const char* step;  // what the log line says failed, before the reason
  } cases[] = {
      {"create of the temporary file", Operation::kOpen, 2, dos::kWriteFault,
       "Cannot Create moktap.###", "unable to create moktap.###"},
      // Never a run without the lock that keeps other nodes off the temporary file.
      {"no lock to be had", Operation::kClaimFile, 1, dos::kLockViolation, "Cannot Lock moktap.###",
       "unable to lock moktap.###"},
      {"no lock on a file system without locks", Operation::kClaimFile, 1, dos::kInvalidFunction,
       "Cannot Lock moktap.###", "unable to lock moktap.###"},
      {"no temporary file to lock", Operation::kClaimFile, 1, dos::kAccessDenied,
       "Cannot Create moktap.###", "unable to create moktap.###"},
      {"open of the description", Operation::kOpen, 1, dos::kAccessDenied,
       "Description Not Readable", "unable to read it"},
      {"read of the description", Operation::kRead, 2, dos::kDataError, "Description Not Readable",
       "unable to read it"},
      // A full disk is named, on any platform.
      {"a write", Operation::kWrite, 1, dos::kDiskFull, "Disk Full", "unable to write moktap.###"},
      {"a later write", Operation::kWrite, 2, dos::kWriteFault, "Writing moktap.### Failed",
       "unable to write moktap.###"},
      {"the flush to disk", Operation::kSync, 1, dos::kDataError, "Writing moktap.### Failed",
       "unable to write moktap.###"},
      {"the replacement", Operation::kReplaceByTemporary, 1, dos::kWriteFault,
       "Description Could Not Be Replaced", "unable to replace it"},
      // The cause, not an unreadable description or a refused temporary file.
      {"no file handle for the description", Operation::kOpen, 1, dos::kTooManyOpenFiles,
       "Too Many Open Files", "unable to read it"},
      {"no file handle for the temporary file", Operation::kOpen, 2, dos::kTooManyOpenFiles,
       "Too Many Open Files", "unable to create moktap.###"},
  };
  for (const auto& c : cases) {
    WriteAll("UPDESC.3", original);
    // A new wrapper for each case starts its call counts again and carries over no armed failure.
    FaultInjectingFileSystem files(RealFileSystem());
    files.FailCall(c.operation, c.nth, c.error);
    EXPECT_NE(Run(files), 0) << c.name;
    EXPECT_EQ(ReadAll("UPDESC.3"), original) << c.name;
    EXPECT_FALSE(Leftovers()) << c.name;
    // Searched for rather than compared whole, because the padding before the message varies with
    // the length of the reason.
    EXPECT_NE(rows_[4].find("UPDESC.3 Left Unstamped - " + std::string(c.reason)),
              std::string::npos)
        << c.name << ": " << rows_[4];
    EXPECT_TRUE(red_[4]) << c.name;
    const std::string head =
        "moktap: " + (directory_ / "UPDESC.3").string() + ": left unstamped: " + c.step + ": ";
    EXPECT_TRUE(log_line_.starts_with(head)) << c.name << ": " << log_line_;
    // The log line goes on with the error's own text. Its wording is left open, but it must not be
    // empty.
    EXPECT_GT(log_line_.size(), head.size()) << c.name << ": the reason is missing";
  }
}

// A program that has the description open for a moment (a virus scanner, an indexer) delays
// the stamp rather than refusing it; one that keeps it open is given a few seconds.
TEST_F(StamperTest, AReplacementRefusedByAReaderIsTriedAgainForAFewSeconds) {
  using Operation = FaultInjectingFileSystem::Operation;
  const std::string original = "FILENAME.ZIP     1234  12-01-26  Text\r\n";
  // At 50 ms a pause, 3 refusals cost 150 ms and 20 cost one second, both within the three seconds
  // allowed, so the next try succeeds. A thousand refusals outlast them, and the run gives up.
  const struct {
    const char* name;
    int refusals;
    DosErrorNumber error;
    int exit_code;
  } cases[] = {
      {"a moment's sharing violation", 3, dos::kSharingViolation, 0},
      {"a rename over an open file refused", 20, dos::kAccessDenied, 0},
      {"a reader that stays", 1000, dos::kSharingViolation, 1},
  };
  // Never beyond the run's wait: with none, the first refusal is the end.
  {
    // Builds its layer by hand because Run passes no arguments to the stamper.
    WriteAll("UPDESC.3", original);
    FaultInjectingFileSystem files(RealFileSystem());
    files.FailCall(Operation::kReplaceByTemporary, 1, dos::kSharingViolation);
    ModelDisplay display;
    FakeClock clock;
    Layer layer(files, files, display, clock);
    EXPECT_EQ(RunStamper(layer, {"PCBNODE=3"}, {"--wait=0"}), 1);
    EXPECT_EQ(files.Calls(Operation::kReplaceByTemporary), 1);
    EXPECT_EQ(ReadAll("UPDESC.3"), original);
  }
  for (const auto& c : cases) {
    WriteAll("UPDESC.3", original);
    FaultInjectingFileSystem files(RealFileSystem());
    // Each armed failure covers one numbered call, so a row of refusals is armed call by call,
    // starting at 1.
    for (int nth = 1; nth <= c.refusals; ++nth) {
      files.FailCall(Operation::kReplaceByTemporary, nth, c.error);
    }
    EXPECT_EQ(Run(files), c.exit_code) << c.name;
    EXPECT_FALSE(Leftovers()) << c.name;
    if (c.exit_code == 0) {
      EXPECT_NE(ReadAll("UPDESC.3").find(kStamp), std::string::npos) << c.name;
      // The refused tries plus the one that went through; a higher count would mean trying again
      // after success.
      EXPECT_EQ(files.Calls(Operation::kReplaceByTemporary), c.refusals + 1) << c.name;
    } else {
      EXPECT_EQ(ReadAll("UPDESC.3"), original) << c.name;
      // Three seconds of pauses of 50 ms, and the first try.
      EXPECT_EQ(files.Calls(Operation::kReplaceByTemporary), 61) << c.name;
      EXPECT_NE(log_line_.find("left unstamped: unable to replace it"), std::string::npos)
          << log_line_;
    }
  }
}

// An allocation that fails (as under `ulimit -v`) at any step ends in the light-red line, the
// description as it was and nothing left behind.
TEST_F(StamperTest, AFailedAllocationLeavesTheDescriptionAsItWas) {
  using Operation = FaultInjectingFileSystem::Operation;
  const std::string original = "FILENAME.ZIP     1234  12-01-26  Text\r\n" + std::string(9000, 'x');
  // One run for each step at which memory can run out, from the first read to the replacement,
  // when the temporary file is already complete.
  for (const Operation step :
       {Operation::kRead, Operation::kWrite, Operation::kSync, Operation::kReplaceByTemporary}) {
    WriteAll("UPDESC.3", original);
    FaultInjectingFileSystem files(RealFileSystem());
    // Once: the memory an unwound run gives back lets the rest of it go on.
    files.BeforeEachCall([step, thrown = false](Operation operation) mutable {
      if (operation != step || thrown) return;
      thrown = true;
      throw std::bad_alloc();
    });
    EXPECT_EQ(Run(files), 1) << static_cast<int>(step);
    EXPECT_EQ(ReadAll("UPDESC.3"), original) << static_cast<int>(step);
    EXPECT_FALSE(Leftovers()) << static_cast<int>(step);
    EXPECT_NE(rows_[4].find("UPDESC.3 Left Unstamped - Out of Memory"), std::string::npos)
        << static_cast<int>(step) << ": " << rows_[4];
    EXPECT_TRUE(red_[4]) << static_cast<int>(step);
    // The same line is expected for the four steps: running out of memory is logged under writing
    // the temporary file, even when it struck during a read or the replacement.
    EXPECT_EQ(log_line_, "moktap: " + (directory_ / "UPDESC.3").string() +
                             ": left unstamped: unable to write moktap.###: Out of memory")
        << static_cast<int>(step);
  }
}

TEST_F(StamperTest, AShortWriteIsContinuedAndAWriteThatTakesNothingLeavesTheDescription) {
  const std::string original =
      "FILENAME.ZIP     1234  12-01-26  Text\r\n" + std::string(300000, 'y');
  // The original has no line end after its last line, so the stamped text is expected to gain one.
  const std::string stamped = original.substr(0, 32) + kStamp + "\r\n" + kIndent + "| Text\r\n" +
                              std::string(300000, 'y') + "\r\n";
  WriteAll("UPDESC.3", original);
  FaultInjectingFileSystem cut_short(RealFileSystem());
  // The first write takes 100 bytes. The next must go on with the byte after them, and comparing
  // the whole file shows any that were skipped or written twice.
  cut_short.ShortWrite(1, 100);
  EXPECT_EQ(Run(cut_short), 0);
  EXPECT_EQ(ReadAll("UPDESC.3"), stamped);
  EXPECT_FALSE(Leftovers());

  WriteAll("UPDESC.3", original);
  FaultInjectingFileSystem taking_nothing(RealFileSystem());
  taking_nothing.ShortWrite(1, 100);
  // A write that takes nothing brings no progress, so trying again could go on forever; it has to
  // count as a failure.
  taking_nothing.ShortWrite(2, 0);
  EXPECT_NE(Run(taking_nothing), 0);
  EXPECT_EQ(ReadAll("UPDESC.3"), original);
  EXPECT_FALSE(Leftovers());
}

// A write reported whole that never reached the disk leaves the temporary short: a full
// disk, found before the temporary takes the description's place.
TEST_F(StamperTest, ATemporaryFoundShortOnceClosedLeavesTheDescription) {
  const std::string original =
      "FILENAME.ZIP     1234  12-01-26  Text\r\n" + std::string(90000, 'y');
  WriteAll("UPDESC.3", original);
  FaultInjectingFileSystem losing(RealFileSystem());
  losing.LoseWrite(1);
  EXPECT_EQ(Run(losing), 1);
  EXPECT_EQ(ReadAll("UPDESC.3"), original);
  EXPECT_FALSE(Leftovers());
  // No call reported an error here. The reason comes from the temporary file being shorter than
  // what was written to it.
  EXPECT_NE(rows_[4].find("UPDESC.3 Left Unstamped - Disk Full"), std::string::npos) << rows_[4];
  EXPECT_TRUE(red_[4]);
}

// Another node's claim is waited for a minute unless --wait says otherwise.
TEST(StamperCommandLineTest, ReadsHowLongToWaitForAnotherNode) {
  // The last --wait wins, so 9 and then 0 gives 0. A value that cannot be read leaves the seconds
  // at 60, the same as no option, so it is the request that tells a usage error apart.
  const struct {
    std::vector<std::string> arguments;
    int wait_seconds;
    ProgramRequest request;
  } cases[] = {
      {{}, 60, ProgramRequest::kRun},
      {{"--wait=5"}, 5, ProgramRequest::kRun},
      {{"--wait=9", "--wait=0"}, 0, ProgramRequest::kRun},
      {{"--wait=soon"}, 60, ProgramRequest::kUsageError},
      {{"--wait="}, 60, ProgramRequest::kUsageError},
  };
  for (const auto& c : cases) {
    const StamperCommandLine command_line = ReadStamperCommandLine(c.arguments);
    EXPECT_EQ(command_line.options.request, c.request);
    EXPECT_EQ(command_line.wait_seconds, c.wait_seconds);
  }
}

}  // namespace
}  // namespace board
