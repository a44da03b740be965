// SPDX-License-Identifier: MIT
#include "files/file_helpers.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "fault_injecting_file_system.h"
#include "file_contents.h"
#include "files/dos_errors.h"
#include "scratch_directory.h"

namespace board {
namespace {

namespace fs = std::filesystem;
using Operation = FaultInjectingFileSystem::Operation;

// The helpers over a fault-injecting file system, in a scratch directory that is the current
// directory while a test runs.
class FileHelpersTest : public ::testing::Test {
 protected:
  // Names in the tests are relative, so the scratch directory must be current before a helper
  // runs; the old one is saved first because TearDown goes back to it while `scratch_` still
  // exists. `directory_` keeps the full path for the cases that need an absolute name.
  void SetUp() override {
    directory_ = scratch_.Path().string();
    previous_ = fs::current_path();
    fs::current_path(directory_);
  }
  void TearDown() override { fs::current_path(previous_); }

  // Adds up the double's count for each operation by casting 0 to kOperations - 1, so the
  // Operation values must stay consecutive from 0. Files that a test makes directly, without
  // `files_`, do not count.
  int SystemCalls() const {
    int calls = 0;
    for (size_t i = 0; i < FaultInjectingFileSystem::kOperations; ++i) {
      calls += files_.Calls(static_cast<Operation>(i));
    }
    return calls;
  }

  ScratchDirectory scratch_{"file-helpers-test"};
  std::string directory_;
  fs::path previous_;
  // Must stay declared before `helpers_`, which keeps a reference to it: members are built in this
  // order and destroyed in reverse.
  FaultInjectingFileSystem files_;
  FileHelpers helpers_{files_};
};

TEST_F(FileHelpersTest, FileExistsFindsFilesOnly) {
  if (!kScratchHasSymbolicLinks) GTEST_SKIP() << "no symbolic links here";
  for (const char* name : {"UPDESC.3", "UPDESC", "DIR15", "DIR15.BAK", "Folder/Inner.txt"}) {
    // A plain name has an empty parent path, so "." stands in for it; only Folder/Inner.txt makes
    // a directory here.
    fs::create_directories(fs::path(name).parent_path().empty() ? fs::path(".")
                                                                : fs::path(name).parent_path());
    WriteAll(name, "x");
  }
  fs::create_directory("subdir");
  fs::create_symlink("UPDESC.3", "link");
  fs::create_symlink("nowhere", "dangling");
  // Result and error are separate answers: 0 with 0 means the look was made and no file found, as
  // for "missing", "subdir" and the dangling link, while 0 with 76 means the directory part leads
  // nowhere.
  const struct {
    const char* name;
    int result;
    uint16_t dos_error;
  } cases[] = {
      {"UPDESC.3", -1, 0},
      {"updesc.3", -1, 0},
      {"UPDESC.", -1, 0},
      {"folder/inner.TXT", -1, 0},
      {directory_.c_str(), 0, 0},
      {"link", -1, 0},
      {"missing", 0, 0},
      {"subdir", 0, 0},
      {"dangling", 0, 0},
      {"nodir/x", 0, 76},
      {"UPDESC.3/x", 0, 76},
      // Wildcards in the last component, matched without regard to case.
      {"DIR*", -1, 0},
      {"dir??", -1, 0},
      {"*.bak", -1, 0},
      {"DIR15.*", -1, 0},
      {"UPD*.", -1, 0},
      {"folder/*.TXT", -1, 0},
      {"*.zip", 0, 0},
      {"sub*", 0, 0},  // only a directory matches
      {"nodir/*", 0, 76},
      {"UPDESC.3/*", 0, 76},
  };
  // All cases share one `helpers_`, so a case that expects 0 right after one that left 76, such as
  // "DIR*" after "UPDESC.3/x", also shows that the error is cleared.
  for (const auto& c : cases) {
    EXPECT_EQ(helpers_.FileExists(c.name), c.result) << c.name;
    EXPECT_EQ(Number(helpers_.DosError()), c.dos_error) << c.name;
    EXPECT_EQ(helpers_.DosErrorFlag(), c.dos_error != 0 ? -1 : 0) << c.name;
  }
  const std::string absolute = directory_ + "/FOLDER/*.txt";
  EXPECT_EQ(helpers_.FileExists(absolute), -1);

  // DIR15 is there, yet a listing that fails must give 0; only the error 62 tells this from a
  // pattern that matches nothing.
  files_.FailCall(Operation::kListDirectory, 1, dos::kDataError);
  EXPECT_EQ(helpers_.FileExists("DIR*"), 0);
  EXPECT_EQ(Number(helpers_.DosError()), 62);
}

TEST_F(FileHelpersTest, BadNamesFailBeforeAnySystemCall) {
  const std::string too_long(MaxPathLength() + 1, 'n');
  // The length 9 is needed to carry the NUL and the ".3" behind it; without it the string would
  // end at "UPDESC", which is a real file here.
  const std::string with_nul("UPDESC\0.3", 9);
  WriteAll("UPDESC", "x");
  for (const std::string& name : {std::string(), too_long, with_nul}) {
    EXPECT_EQ(helpers_.FileExists(name), 0);
    EXPECT_EQ(Number(helpers_.DosError()), 64);
    helpers_.DeleteFile(name);
    EXPECT_EQ(Number(helpers_.DosError()), 64);
    helpers_.RenameFile(name, "new");
    EXPECT_EQ(Number(helpers_.DosError()), 64);
    // The old name is good this time, so the new name too has to be checked before the file system
    // is asked anything.
    helpers_.RenameFile("UPDESC", name);
    EXPECT_EQ(Number(helpers_.DosError()), 64);
  }
  EXPECT_EQ(SystemCalls(), 0);
  EXPECT_TRUE(fs::exists("UPDESC"));

  // The longest name the platform takes is still asked about.
  EXPECT_EQ(helpers_.FileExists(std::string(MaxPathLength(), 'n')), 0);
  // A single component this long may still be refused by the file system for its own reasons, so
  // only the bad-name code 64 is ruled out.
  EXPECT_NE(Number(helpers_.DosError()), 64);
}

TEST_F(FileHelpersTest, DeleteFileRemovesOneFile) {
  if (!kScratchHasSymbolicLinks) GTEST_SKIP() << "no symbolic links here";
  const struct {
    const char* name;
    const char* deleted;  // the file that must be gone afterwards, or nullptr
    Operation failing;
    DosErrorNumber error;
    uint16_t dos_error;
  } cases[] = {
      {"victim", "victim", Operation::kUnlink, dos::kNone, 0},
      {"VICTIM", "victim", Operation::kUnlink, dos::kNone, 0},
      {"UPDESC.", "UPDESC", Operation::kUnlink, dos::kNone, 0},
      {"link", "link", Operation::kUnlink, dos::kNone, 0},
      {"missing", nullptr, Operation::kUnlink, dos::kNone, 53},
      {"nodir/victim", nullptr, Operation::kUnlink, dos::kNone, 76},
      {"subdir", nullptr, Operation::kUnlink, dos::kNone, 75},
      {"victim", nullptr, Operation::kUnlink, dos::kAccessDenied, 75},
      {"victim", nullptr, Operation::kUnlink, dos::kSharingViolation, 87},
  };
  fs::create_directory("subdir");
  for (const auto& c : cases) {
    WriteAll("victim", "v");
    WriteAll("UPDESC", "u");
    // Making a symbolic link fails when the name is taken, and most cases leave the old link
    // behind; removing a missing one is no error.
    fs::remove("link");
    fs::create_symlink("victim", "link");
    // The 1 counts from here, not from the start of the test: earlier cases have already made
    // unlink calls.
    if (c.error != dos::kNone) files_.FailCall(c.failing, 1, c.error);
    helpers_.DeleteFile(c.name);
    EXPECT_EQ(Number(helpers_.DosError()), c.dos_error) << c.name;
    EXPECT_EQ(helpers_.DosErrorFlag(), c.dos_error != 0 ? -1 : 0) << c.name;
    for (const char* file : {"victim", "UPDESC", "link"}) {
      const bool should_be_gone = c.deleted != nullptr && std::string(c.deleted) == file;
      // The status is taken without following links. After "victim" is deleted, "link" points
      // nowhere, and a plain exists("link") would call it gone although the link itself must
      // remain.
      EXPECT_EQ(fs::exists(fs::symlink_status(file)), !should_be_gone) << c.name << ": " << file;
    }
    EXPECT_TRUE(fs::is_directory("subdir")) << c.name;
  }
}

TEST_F(FileHelpersTest, RenameFileNeverReplaces) {
  fs::create_directory("Sub");
  // Each row is a refusal, which is why the loop expects the flag -1 throughout. In "a new name
  // made meanwhile" DIR16 does not exist; the rename itself reports the taken name, and the answer
  // must be the same 58 as for a name found in advance.
  const struct {
    const char* name;
    const char* old_name;
    const char* new_name;
    DosErrorNumber error;  // injected into the rename
    uint16_t dos_error;
  } cases[] = {
      {"onto an existing name", "DIR15", "DIR15.BAK", dos::kNone, 58},
      {"onto an existing name in another case", "DIR15", "dir15.bak", dos::kNone, 58},
      {"a missing old name", "DIR16", "DIR16.BAK", dos::kNone, 53},
      {"a missing directory in the old name", "nodir/DIR15", "DIR16", dos::kNone, 76},
      {"a missing directory in the new name", "DIR15", "nodir/DIR15", dos::kNone, 76},
      {"another device", "DIR15", "DIR16", dos::kNotSameDevice, 74},
      {"a new name made meanwhile", "DIR15", "DIR16", dos::kRenameTarget, 58},
      {"access denied", "DIR15", "DIR16", dos::kAccessDenied, 75},
      {"busy", "DIR15", "DIR16", dos::kSharingViolation, 87},
  };
  for (const auto& c : cases) {
    WriteAll("DIR15", "listing");
    WriteAll("DIR15.BAK", "backup");
    if (c.error != dos::kNone) files_.FailCall(Operation::kRename, 1, c.error);
    helpers_.RenameFile(c.old_name, c.new_name);
    EXPECT_EQ(Number(helpers_.DosError()), c.dos_error) << c.name;
    EXPECT_EQ(helpers_.DosErrorFlag(), -1) << c.name;
    EXPECT_EQ(ReadAll("DIR15"), "listing") << c.name;
    EXPECT_EQ(ReadAll("DIR15.BAK"), "backup") << c.name;
    EXPECT_FALSE(fs::exists("DIR16")) << c.name;
  }
  // Every call starts with a clear DosError.
  helpers_.RenameFile("dir15", "sub/Dir15.Old");
  // The last case of the table left 87, so 0 here shows that a successful call clears it.
  EXPECT_EQ(Number(helpers_.DosError()), 0);
  EXPECT_EQ(helpers_.DosErrorFlag(), 0);
  EXPECT_EQ(ReadAll("Sub/Dir15.Old"), "listing");
  EXPECT_FALSE(fs::exists("DIR15"));
}

TEST_F(FileHelpersTest, EveryHelperCallRunsInsideThePlatformsHelperFrame) {
  WriteAll("DIR15", "listing");
  bool outside = false;
  int inside = 0;
  // Runs at each file system call: one within the frame is counted, one without it sets `outside`,
  // which is not reset between cases.
  files_.BeforeEachCall([&](Operation) { files_.InHelperCall() ? ++inside : outside = true; });
  // The order matters: RenameFile makes the DIR16 that DeleteFile then removes.
  const struct {
    const char* name;
    std::function<void()> call;
  } cases[] = {
      {"FileExists", [&] { (void)helpers_.FileExists("DIR15"); }},
      {"FileExists with a wildcard", [&] { (void)helpers_.FileExists("DIR*"); }},
      {"RenameFile", [&] { helpers_.RenameFile("DIR15", "DIR16"); }},
      {"DeleteFile", [&] { helpers_.DeleteFile("DIR16"); }},
  };
  for (const auto& c : cases) {
    inside = 0;
    c.call();
    // Without at least one counted call, `outside` staying false would prove nothing.
    EXPECT_GT(inside, 0) << c.name;
    EXPECT_FALSE(outside) << c.name;
    EXPECT_FALSE(files_.InHelperCall()) << c.name << ": the frame ends with the call";
  }
}

}  // namespace
}  // namespace board
