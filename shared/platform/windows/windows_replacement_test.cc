// SPDX-License-Identifier: MIT
#include "windows_replacement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "fault_injecting_windows_calls.h"
#include "file_contents.h"
#include "files/dos_errors.h"
#include "scratch_directory.h"

namespace board {
namespace {

namespace fs = std::filesystem;
using Operation = FaultInjectingWindowsCalls::Operation;

const std::string kOld = "HEADER\r\nFILE.ZIP  1234  12-01-26  Upload  WARNING: NOT SCANNED\r\n";
const std::string kNew = "HEADER\r\nFILE.ZIP  1234  12-01-26  Upload\r\n";
const std::string kOlderBackup = "an older backup\r\n";
const std::string kAppended = "NEXT.ZIP  99  12-02-26  Appended by a node\r\n";

// Appends a line to a file as a node does: open by name for appending, sharing reading and
// writing, write, close. Answers the Win32 error of the open, 0 once appended.
DWORD AppendAsANode(const fs::path& path, const std::string& line) {
  const HANDLE file =
      CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);
  return 0;
}

class WindowsReplacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    listing_ = scratch_.Path() / "DIR15";
    paths_ = {listing_.string(), listing_.string() + ".###", listing_.string() + ".BAK"};
    Prepare();
  }

  // The listing as the scan found it, the cleaned copy, and the older backup.
  void Prepare() {
    for (const std::string& path : {paths_.listing, paths_.copy, paths_.backup}) {
      SetFileAttributesW(fs::path(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    WriteAll(paths_.listing, kOld);
    WriteAll(paths_.copy, kNew);
    WriteAll(paths_.backup, kOlderBackup);
    scanned_ = Scanned();
  }
  FileIdentity Scanned() const {
    const HANDLE file =
        CreateFileW(listing_.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const WindowsResult<WindowsStatus> status = RealWindowsCalls().StatusOf(file);
    CloseHandle(file);
    return status.value.identity;
  }

  ScratchDirectory scratch_{"windows-replacement"};
  fs::path listing_;
  ReplacementPaths paths_;
  FileIdentity scanned_;
};

// Windows before 10 and wine cannot rename over a file this process holds: the tests take
// that way unless they say otherwise.
void WithoutRenameOverAHeldFile(FaultInjectingWindowsCalls& calls) {
  calls.FailCall(Operation::kRenameOpenFile, 1, ERROR_INVALID_PARAMETER);
}

TEST_F(WindowsReplacementTest, EachRefusedStepEndsTheAttemptAndKeepsTheListing) {
  struct Step {
    const char* name;
    Operation operation;
    int nth;
    DWORD error;
    AttemptOutcome outcome;
    bool older_backup_kept;
  };
  const Step steps[] = {
      {"the hold meets another opener", Operation::kOpen, 1, ERROR_SHARING_VIOLATION,
       AttemptOutcome::kHeldOpen, true},
      {"the listing is gone", Operation::kOpen, 1, ERROR_FILE_NOT_FOUND,
       AttemptOutcome::kListingChanged, true},
      {"the hold is refused", Operation::kOpen, 1, ERROR_INVALID_PARAMETER,
       AttemptOutcome::kBackupRefused, true},
      {"the listing's status", Operation::kStatusOf, 1, ERROR_INVALID_HANDLE,
       AttemptOutcome::kReplaceFailed, true},
      {"the copy's open", Operation::kOpen, 2, ERROR_ACCESS_DENIED, AttemptOutcome::kReplaceFailed,
       true},
      {"the copy's attributes", Operation::kSetAttributes, 1, ERROR_ACCESS_DENIED,
       AttemptOutcome::kAttributesRefused, true},
      {"the older backup's removal", Operation::kDelete, 1, ERROR_ACCESS_DENIED,
       AttemptOutcome::kBackupRefused, true},
      {"the backup's name", Operation::kHardLink, 1, ERROR_ACCESS_DENIED,
       AttemptOutcome::kBackupRefused, false},
      {"the copy's rename", Operation::kMove, 1, ERROR_WRITE_PROTECT,
       AttemptOutcome::kReplaceFailed, false},
      // With the right to delete the listing, only an opener refuses its replacement.
      {"the copy's rename meets an opener", Operation::kMove, 1, ERROR_ACCESS_DENIED,
       AttemptOutcome::kHeldOpen, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    Prepare();
    FaultInjectingWindowsCalls calls;
    WithoutRenameOverAHeldFile(calls);
    calls.FailCall(step.operation, step.nth, step.error);
    const AttemptResult result = AttemptReplacement(calls, paths_, scanned_);
    EXPECT_EQ(result.outcome, step.outcome);
    EXPECT_EQ(ReadAll(paths_.listing), kOld);
    EXPECT_EQ(ReadAll(paths_.copy), kNew);
    EXPECT_EQ(ReadAll(paths_.backup), step.older_backup_kept ? kOlderBackup : "");
    EXPECT_EQ(fs::exists(paths_.backup), step.older_backup_kept);
  }
}

TEST_F(WindowsReplacementTest, AListingTheScanDidNotReadIsScannedAgain) {
  WriteAll(paths_.listing, kOld + kAppended);
  FaultInjectingWindowsCalls calls;
  EXPECT_EQ(AttemptReplacement(calls, paths_, scanned_).outcome, AttemptOutcome::kListingChanged);
  EXPECT_EQ(ReadAll(paths_.listing), kOld + kAppended);
  EXPECT_EQ(ReadAll(paths_.backup), kOlderBackup);
  EXPECT_EQ(calls.Calls(Operation::kHardLink), 0);
}

// Where the volume makes no second names, the backup is the old listing renamed: through the
// hold, or by name where the hold cannot rename it.
TEST_F(WindowsReplacementTest, WithoutSecondNamesTheListingItselfBecomesTheBackup) {
  for (const bool through_the_hold : {true, false}) {
    SCOPED_TRACE(through_the_hold ? "through the hold" : "by name");
    Prepare();
    FaultInjectingWindowsCalls calls;
    calls.FailCall(Operation::kHardLink, 1, ERROR_NOT_SUPPORTED);
    if (!through_the_hold) calls.FailCall(Operation::kRenameOpenFile, 1, ERROR_ACCESS_DENIED);
    EXPECT_EQ(AttemptReplacement(calls, paths_, scanned_).outcome, AttemptOutcome::kReplaced);
    EXPECT_EQ(ReadAll(paths_.listing), kNew);
    EXPECT_EQ(ReadAll(paths_.backup), kOld);
    EXPECT_FALSE(fs::exists(paths_.copy));
    EXPECT_EQ(calls.Calls(Operation::kMove), through_the_hold ? 1 : 2);

    // A refused rename of the copy gives the listing its name back.
    Prepare();
    FaultInjectingWindowsCalls refusing;
    refusing.FailCall(Operation::kHardLink, 1, ERROR_NOT_SUPPORTED);
    if (!through_the_hold) refusing.FailCall(Operation::kRenameOpenFile, 1, ERROR_ACCESS_DENIED);
    refusing.FailCall(Operation::kMove, through_the_hold ? 1 : 2, ERROR_WRITE_PROTECT);
    EXPECT_EQ(AttemptReplacement(refusing, paths_, scanned_).outcome,
              AttemptOutcome::kReplaceFailed);
    EXPECT_EQ(ReadAll(paths_.listing), kOld);
    EXPECT_EQ(ReadAll(paths_.copy), kNew);
    EXPECT_FALSE(fs::exists(paths_.backup));
  }
}

// While the listing is held, through its backup up to the rename where the system can rename
// over a held file, a node's append is refused as by any holder; the node tries again.
TEST_F(WindowsReplacementTest, TheHoldRefusesANodesAppendUpToTheRename) {
  for (const Operation step :
       {Operation::kFlush, Operation::kDelete, Operation::kHardLink, Operation::kRenameOpenFile}) {
    SCOPED_TRACE(static_cast<int>(step));
    Prepare();
    FaultInjectingWindowsCalls calls;
    WithoutRenameOverAHeldFile(calls);
    DWORD refused = 0;
    calls.BeforeEachCall([&](Operation operation) {
      if (operation == step && refused == 0) refused = AppendAsANode(listing_, kAppended);
    });
    EXPECT_EQ(AttemptReplacement(calls, paths_, scanned_).outcome, AttemptOutcome::kReplaced);
    EXPECT_EQ(refused, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(ReadAll(paths_.listing), kNew);
    EXPECT_EQ(ReadAll(paths_.backup), kOld);
  }
}

// Where the hold must end before the copy is renamed over the listing, a node may open the
// old listing by name in between and append to it. Its line is found on the old listing once
// the copy has the name: the old listing is put back and scanned again, and the next attempt
// keeps the line.
// Calls for a replacement whose hold ends before the rename (the backup as a second name of the
// listing, or where the volume has none, the listing renamed to it), with a node appending to
// the listing just before the first rename; `appended` gets the append's Win32 error, and
// `then` sees each later call.
void AppendJustBeforeTheRename(FaultInjectingWindowsCalls& calls, bool linked,
                               const fs::path& listing, DWORD& appended,
                               std::function<void(Operation)> then = {}) {
  WithoutRenameOverAHeldFile(calls);
  if (!linked) {
    calls.FailCall(Operation::kHardLink, 1, ERROR_NOT_SUPPORTED);
    calls.FailCall(Operation::kRenameOpenFile, 2, ERROR_ACCESS_DENIED);
  }
  appended = 1;
  calls.BeforeEachCall([listing, &appended, then](Operation operation) {
    if (operation == Operation::kMove && appended == 1) {
      appended = AppendAsANode(listing, kAppended);
    } else if (appended == 0 && then) {
      then(operation);
    }
  });
}

TEST_F(WindowsReplacementTest, AnAppendBetweenTheHoldAndTheRenameIsPutBackToBeScanned) {
  for (const bool linked : {true, false}) {
    SCOPED_TRACE(linked ? "backup as a second name" : "backup by renaming");
    Prepare();
    FaultInjectingWindowsCalls calls;
    DWORD appended = 1;
    AppendJustBeforeTheRename(calls, linked, listing_, appended);
    EXPECT_EQ(AttemptReplacement(calls, paths_, scanned_).outcome, AttemptOutcome::kListingChanged);
    EXPECT_EQ(appended, 0u);
    EXPECT_EQ(ReadAll(paths_.listing), kOld + kAppended);
    EXPECT_EQ(ReadAll(paths_.copy), kNew);

    // The scan again, and the next attempt.
    scanned_ = Scanned();
    WriteAll(paths_.copy, kNew + kAppended);
    FaultInjectingWindowsCalls again;
    WithoutRenameOverAHeldFile(again);
    EXPECT_EQ(AttemptReplacement(again, paths_, scanned_).outcome, AttemptOutcome::kReplaced);
    EXPECT_EQ(ReadAll(paths_.listing), kNew + kAppended);
    EXPECT_EQ(ReadAll(paths_.backup), kOld + kAppended);
    EXPECT_FALSE(fs::exists(paths_.copy));
  }
}

// A second race: a node appends to the old listing between the hold and the rename, and
// another has the new listing open before it can be put back. The append goes on to the new
// listing, as a node appends; the replacement stands.
TEST_F(WindowsReplacementTest, AnAppendThatCannotBePutBackIsCarriedOverToTheNewListing) {
  for (const bool linked : {true, false}) {
    SCOPED_TRACE(linked ? "backup as a second name" : "backup by renaming");
    Prepare();
    FaultInjectingWindowsCalls calls;
    DWORD appended = 1;
    HANDLE reader = INVALID_HANDLE_VALUE;
    AppendJustBeforeTheRename(calls, linked, listing_, appended, [&](Operation operation) {
      // The first open after the renames looks at the old listing: the new one is in place.
      if (operation == Operation::kOpen && reader == INVALID_HANDLE_VALUE) {
        reader = CreateFileW(listing_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      }
    });
    const AttemptResult result = AttemptReplacement(calls, paths_, scanned_);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(reader);
    EXPECT_EQ(result.outcome, AttemptOutcome::kReplaced);
    EXPECT_EQ(ReadAll(paths_.listing), kNew + kAppended);
    EXPECT_EQ(ReadAll(paths_.backup), kOld + kAppended);
    EXPECT_FALSE(fs::exists(paths_.copy));
  }
}

// An opener that comes in after the hold and keeps the old listing open makes the rename
// fail: the attempt answers held, and the listing is as it was.
TEST_F(WindowsReplacementTest, AnOpenerBetweenTheHoldAndTheRenameMakesItHeld) {
  FaultInjectingWindowsCalls calls;
  WithoutRenameOverAHeldFile(calls);
  HANDLE opener = INVALID_HANDLE_VALUE;
  calls.BeforeEachCall([&](Operation operation) {
    if (operation == Operation::kMove && opener == INVALID_HANDLE_VALUE) {
      opener = CreateFileW(listing_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
  });
  EXPECT_EQ(AttemptReplacement(calls, paths_, scanned_).outcome, AttemptOutcome::kHeldOpen);
  ASSERT_NE(opener, INVALID_HANDLE_VALUE);
  CloseHandle(opener);
  EXPECT_EQ(ReadAll(paths_.listing), kOld);
  EXPECT_EQ(ReadAll(paths_.copy), kNew);
}

// A node that may write the directory moves the copy away and puts a second name of another
// file under the copy's name just before the copy is renamed by name: that file never becomes
// the listing, the old listing is put back under its name, and both files are left whole.
TEST_F(WindowsReplacementTest, AFileSwappedInForTheCopyBeforeTheRenameNeverBecomesTheListing) {
  const fs::path other = scratch_.Path() / "OTHER.DAT";
  const fs::path moved = scratch_.Path() / "MOVED";
  const std::string others = "ANOTHER FILE OF THE BOARD\r\n";
  for (const bool linked : {true, false}) {
    SCOPED_TRACE(linked ? "backup as a second name" : "backup by renaming");
    for (const fs::path& name : {listing_, fs::path(paths_.copy), moved, other}) fs::remove(name);
    Prepare();
    WriteAll(other, others);
    FaultInjectingWindowsCalls calls;
    WithoutRenameOverAHeldFile(calls);
    if (!linked) {
      calls.FailCall(Operation::kHardLink, 1, ERROR_NOT_SUPPORTED);
      calls.FailCall(Operation::kRenameOpenFile, 2, ERROR_ACCESS_DENIED);
    }
    // The copy's rename is the first rename by name, or the second after the listing's own.
    int moves = 0;
    bool swapped = false;
    calls.BeforeEachCall([&](Operation operation) {
      if (operation != Operation::kMove || ++moves != (linked ? 1 : 2)) return;
      swapped = MoveFileExW(fs::path(paths_.copy).c_str(), moved.c_str(), 0) &&
                CreateHardLinkW(fs::path(paths_.copy).c_str(), other.c_str(), nullptr);
    });
    const AttemptResult result = AttemptReplacement(calls, paths_, scanned_);
    ASSERT_TRUE(swapped);
    EXPECT_EQ(result.outcome, AttemptOutcome::kReplaceFailed);
    EXPECT_NE(result.error, dos::kNone);
    EXPECT_EQ(ReadAll(paths_.listing), kOld);
    EXPECT_EQ(ReadAll(other), others);
    EXPECT_EQ(ReadAll(moved), kNew);
    EXPECT_FALSE(fs::exists(paths_.backup));
  }
}

// The rename over a held file, where the system has it, needs no other step: the copy takes
// the name while the hold lasts (wine refuses it; the test runs wherever it is granted).
TEST_F(WindowsReplacementTest, WhereTheSystemRenamesOverAHeldFileTheHoldLastsToTheEnd) {
  FaultInjectingWindowsCalls calls;
  const AttemptResult result = AttemptReplacement(calls, paths_, scanned_);
  EXPECT_EQ(result.outcome, AttemptOutcome::kReplaced);
  EXPECT_EQ(ReadAll(paths_.listing), kNew);
  EXPECT_EQ(ReadAll(paths_.backup), kOld);
  EXPECT_EQ(calls.Calls(Operation::kRenameOpenFile), 1);
  // Granted, the copy needs no rename by name.
  EXPECT_LE(calls.Calls(Operation::kMove), 1);
}

}  // namespace
}  // namespace board
