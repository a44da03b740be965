// SPDX-License-Identifier: MIT
// The contracts of Replacer::AttemptReplacement and Replacer::ClaimFile, each one table of
// cases run against every backend that can run here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>

#include "fault_injecting_file_system.h"
#include "file_contents.h"
#include "file_holder.h"
#include "files/dos_errors.h"
#include "files/file_system.h"
#include "files/replacer.h"
#include "scratch_directory.h"

namespace board {
namespace {

namespace fs = std::filesystem;

const std::string kOld = "HEADER\r\nFILE.ZIP  1234  12-01-26  Upload  WARNING: NOT SCANNED\r\n";
const std::string kNew = "HEADER\r\nFILE.ZIP  1234  12-01-26  Upload\r\n";
const std::string kOlderBackup = "an older backup\r\n";
const std::string kAppended = "NEW.ZIP  99  12-23-26  Filed meanwhile\r\n";

// A backend under test: its file system and replacer, and how another opener comes to hold the
// listing.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual FileSystem& Files() = 0;
  virtual Replacer& Replacements() = 0;
  // Holds the listing for the next attempt; the hold ends when the returned object goes.
  virtual std::shared_ptr<void> HoldListing(const std::string& listing) = 0;
};

// The platform's own file system, held by a process that has the listing open.
class PlatformBackend : public Backend {
 public:
  FileSystem& Files() override { return RealFileSystem(); }
  Replacer& Replacements() override { return RealReplacer(); }
  std::shared_ptr<void> HoldListing(const std::string& listing) override {
    auto holder = std::make_shared<FileHolder>(listing, Hold::kRead);
    EXPECT_TRUE(holder->Held());
    return holder;
  }
};

// The fault-injecting double, told that the listing is held.
class DoubleBackend : public Backend {
 public:
  FileSystem& Files() override { return files_; }
  Replacer& Replacements() override { return files_; }
  std::shared_ptr<void> HoldListing(const std::string& /*listing*/) override {
    files_.AnswerAttempt(1, AttemptOutcome::kHeldOpen);
    return nullptr;
  }

 private:
  FaultInjectingFileSystem files_;
};

struct BackendCase {
  const char* name;
  std::function<std::unique_ptr<Backend>()> make;
};

// Names the backend in test output.
void PrintTo(const BackendCase& backend, std::ostream* out) { *out << backend.name; }

class ReplaceContractTest : public ::testing::TestWithParam<BackendCase> {
 protected:
  void SetUp() override {
    backend_ = GetParam().make();
    const fs::path directory = scratch_.Path();
    paths_ = {(directory / "DIR15").string(), (directory / "DIR15.###").string(),
              (directory / "DIR15.BAK").string()};
  }

  ScratchDirectory scratch_{"replace-contract-test"};
  std::unique_ptr<Backend> backend_;
  ReplacementPaths paths_;
};

// What a case does before the attempt, after the scan took the listing's identity.
enum class Before {
  kNothing,
  kHold,
  kAppend,
  kRemoveCopy,
  kRemoveBackup,
  kClaimCopy,           // this run claimed the copy it wrote
  kReplaceClaimedCopy,  // and then a run without a claim put its own copy under the name
};

TEST_P(ReplaceContractTest, AnswersAndLeavesTheFilesAsPromised) {
  const struct {
    const char* name;
    Before before;
    AttemptOutcome outcome;
    bool error;  // whether a DOS error number must come with it
    std::string listing;
    std::string backup;
    bool copy_stays;
  } cases[] = {
      {"nothing in the way", Before::kNothing, AttemptOutcome::kReplaced, false, kNew, kOld, false},
      {"no older backup", Before::kRemoveBackup, AttemptOutcome::kReplaced, false, kNew, kOld,
       false},
      {"another opener holds the listing", Before::kHold, AttemptOutcome::kHeldOpen, false, kOld,
       kOlderBackup, true},
      {"the listing changed since the scan", Before::kAppend, AttemptOutcome::kListingChanged,
       false, kOld + kAppended, kOlderBackup, true},
      {"the copy is gone", Before::kRemoveCopy, AttemptOutcome::kReplaceFailed, true, kOld,
       kOlderBackup, false},
      {"the copy is this run's claimed file", Before::kClaimCopy, AttemptOutcome::kReplaced, false,
       kNew, kOld, false},
      {"the copy's name holds another file than the claimed one", Before::kReplaceClaimedCopy,
       AttemptOutcome::kReplaceFailed, true, kOld, kOlderBackup, true},
  };
  FileSystem& files = backend_->Files();
  Replacer& replacer = backend_->Replacements();
  for (const auto& c : cases) {
    WriteAll(paths_.listing, kOld);
    WriteAll(paths_.backup, kOlderBackup);
    WriteAll(paths_.copy, kNew);
    const SysResult<FileStatus> status = files.Status(paths_.listing, LinkHandling::kFollow);
    ASSERT_TRUE(status.ok()) << c.name;
    std::shared_ptr<void> hold;
    ReplacementPaths paths = paths_;
    switch (c.before) {
      case Before::kNothing:
        break;
      case Before::kHold:
        hold = backend_->HoldListing(paths_.listing);
        break;
      case Before::kAppend:
        std::ofstream(paths_.listing, std::ios::binary | std::ios::app) << kAppended;
        break;
      case Before::kRemoveCopy:
        fs::remove(paths_.copy);
        break;
      case Before::kRemoveBackup:
        fs::remove(paths_.backup);
        break;
      case Before::kClaimCopy:
      case Before::kReplaceClaimedCopy: {
        const SysResult<int> claim = replacer.ClaimFile(paths_.copy, LockWait::kNoWait);
        ASSERT_TRUE(claim.ok()) << c.name;
        paths.copy_claim = claim.value;
        if (c.before == Before::kReplaceClaimedCopy) {
          WriteAll(paths_.copy + ".new", kNew);
          std::error_code refused;
          fs::rename(paths_.copy + ".new", paths_.copy, refused);
          if (refused) {
            // The system keeps the name of a file that is open (Windows): no run can put its
            // own copy there while the claim lasts.
            replacer.ReleaseClaim(paths.copy_claim);
            fs::remove(paths_.copy + ".new");
            continue;
          }
        }
        break;
      }
    }
    const AttemptResult result = replacer.AttemptReplacement(paths, IdentityOf(status.value));
    hold.reset();
    if (paths.copy_claim >= 0) replacer.ReleaseClaim(paths.copy_claim);
    EXPECT_EQ(result.outcome, c.outcome) << c.name;
    if (c.error) {
      EXPECT_NE(result.error, dos::kNone) << c.name;
    }
    EXPECT_EQ(ReadAll(paths_.listing), c.listing) << c.name;
    EXPECT_EQ(ReadAll(paths_.backup), c.backup) << c.name;
    EXPECT_EQ(fs::exists(paths_.copy), c.copy_stays) << c.name;
    if (c.copy_stays) {
      EXPECT_EQ(ReadAll(paths_.copy), kNew) << c.name;
    }
  }
}

// What is at the claimed name before the claim.
enum class Found { kNothing, kLeftover, kClaimed, kLink, kSecondName, kDirectory };
// How a claim ends.
enum class Claimed { kHeld, kInUse, kRefused };

TEST_P(ReplaceContractTest, ClaimFileLocksAWorkingFileWithoutReachingAnotherFile) {
  const std::string name = paths_.copy;
  const std::string other = (scratch_.Path() / "OTHER").string();
  const struct {
    const char* name;
    Found found;
    Claimed claimed;
    const char* text;  // what the claimed name holds after the claim; null: still a directory
  } cases[] = {
      {"no file yet", Found::kNothing, Claimed::kHeld, ""},
      // Only the holder empties the file; the claim itself leaves it as it is.
      {"a leftover of an ended run", Found::kLeftover, Claimed::kHeld, "leftover"},
      {"another run holds the claim", Found::kClaimed, Claimed::kInUse, "leftover"},
      // Neither a link nor a second name is followed to the file it names.
      {"a symbolic link", Found::kLink, Claimed::kHeld, ""},
      {"a second name of another file", Found::kSecondName, Claimed::kHeld, ""},
      {"a directory", Found::kDirectory, Claimed::kRefused, nullptr},
  };
  Replacer& replacer = backend_->Replacements();
  for (const auto& c : cases) {
    if (c.found == Found::kLink && !kScratchHasSymbolicLinks) continue;
    fs::remove_all(name);
    WriteAll(other, "another file");
    int first = -1;
    switch (c.found) {
      case Found::kNothing:
        break;
      case Found::kLeftover:
        WriteAll(name, "leftover");
        break;
      case Found::kClaimed: {
        WriteAll(name, "leftover");
        const SysResult<int> claim = replacer.ClaimFile(name, LockWait::kNoWait);
        ASSERT_TRUE(claim.ok()) << c.name;
        first = claim.value;
        break;
      }
      case Found::kLink:
        fs::create_symlink(other, name);
        break;
      case Found::kSecondName:
        fs::create_hard_link(other, name);
        break;
      case Found::kDirectory:
        fs::create_directory(name);
        break;
    }
    const SysResult<int> claim = replacer.ClaimFile(name, LockWait::kNoWait);
    switch (c.claimed) {
      case Claimed::kHeld:
        EXPECT_TRUE(claim.ok()) << c.name << ": error " << Number(claim.error);
        break;
      case Claimed::kInUse:
        EXPECT_EQ(claim.error, dos::kSharingViolation) << c.name;
        break;
      case Claimed::kRefused:
        EXPECT_NE(Number(claim.error), 0) << c.name;
        EXPECT_NE(claim.error, dos::kSharingViolation) << c.name;
        break;
    }
    if (claim.ok()) replacer.ReleaseClaim(claim.value);
    if (first >= 0) replacer.ReleaseClaim(first);
    EXPECT_EQ(ReadAll(other), "another file") << c.name;
    if (c.text != nullptr) {
      EXPECT_FALSE(fs::is_symlink(name)) << c.name;
      EXPECT_EQ(fs::hard_link_count(name), 1u) << c.name;
      EXPECT_EQ(ReadAll(name), c.text) << c.name;
    } else {
      EXPECT_TRUE(fs::is_directory(name)) << c.name;
    }
  }
  fs::remove_all(name);
}

INSTANTIATE_TEST_SUITE_P(
    Backends, ReplaceContractTest,
    ::testing::Values(BackendCase{"Platform", [] { return std::make_unique<PlatformBackend>(); }},
                      BackendCase{"Double", [] { return std::make_unique<DoubleBackend>(); }}),
    [](const ::testing::TestParamInfo<BackendCase>& backend) {
      return std::string(backend.param.name);
    });

}  // namespace
}  // namespace board
