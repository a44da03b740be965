// SPDX-License-Identifier: MIT
#include "linux_replacement.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fault_injecting_linux_calls.h"
#include "file_contents.h"
#include "file_holder.h"
#include "files/replacement_paths.h"
#include "scratch_directory.h"

namespace board {
namespace {

namespace fs = std::filesystem;
using Operation = FaultInjectingLinuxCalls::Operation;

constexpr uint32_t kNobody = kNobodyUser;

const std::string kOld = "HEADER\r\nFILE.ZIP  1234  12-01-26  Upload  WARNING: NOT SCANNED\r\n";
const std::string kNew = "HEADER\r\nFILE.ZIP  1234  12-01-26  Upload\r\n";
const std::string kOlderBackup = "an older backup\r\n";

bool Exists(const fs::path& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

bool IsRoot() { return geteuid() == 0; }

FileIdentity IdentityOfPath(const fs::path& path) {
  return IdentityOf(RealLinuxCalls().Status(path, LinkHandling::kFollow).value);
}

// A scratch directory that any user may enter, holding a listing DIR15 with an older backup
// and a cleaned copy beside it.
class LinuxReplacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = scratch_.Path();
    ASSERT_EQ(chmod(directory_.c_str(), 0755), 0);
    paths_ = {(directory_ / "DIR15").string(), (directory_ / "DIR15.###").string(),
              (directory_ / "DIR15.BAK").string()};
    Prepare();
  }

  // The listing as the scan found it, the cleaned copy, and the older backup.
  void Prepare() {
    fs::remove(PendingBackupName(paths_));
    WriteAll(paths_.listing, kOld);
    ASSERT_EQ(chmod(paths_.listing.c_str(), 0644), 0);
    WriteAll(paths_.backup, kOlderBackup);
    WriteAll(paths_.copy, kNew);
    scanned_ = IdentityOfPath(paths_.listing);
  }

  void ExpectUntouched(const std::string& context) const {
    EXPECT_EQ(ReadAll(paths_.listing), kOld) << context;
    EXPECT_EQ(ReadAll(paths_.backup), kOlderBackup) << context;
    EXPECT_EQ(ReadAll(paths_.copy), kNew) << context;
  }
  // A backup beside an old listing is the older backup or a second name of the listing. Beside
  // a new one it is the old listing, or still the older backup while the old listing waits
  // under the pending name.
  void ExpectValidBackup(const std::string& listing) const {
    if (!Exists(paths_.backup)) return;
    const std::string backup = ReadAll(paths_.backup);
    if (listing == kNew) {
      const std::string pending = PendingBackupName(paths_);
      if (backup == kOlderBackup) {
        EXPECT_EQ(ReadAll(pending), kOld);
      } else {
        EXPECT_EQ(backup, kOld);
      }
    } else {
      EXPECT_TRUE(backup == kOld || backup == kOlderBackup) << backup;
    }
  }
  void ExpectReplaced(const std::string& context) const {
    EXPECT_EQ(ReadAll(paths_.listing), kNew) << context;
    EXPECT_EQ(ReadAll(paths_.backup), kOld) << context;
    EXPECT_FALSE(Exists(paths_.copy)) << context;
  }

  ScratchDirectory scratch_{"linux-replacement-test"};
  fs::path directory_;
  ReplacementPaths paths_;
  FileIdentity scanned_;
};

TEST_F(LinuxReplacementTest, EveryKindOfHolderIsSeenByTheLeaseAndByTheProcessScan) {
  for (const HoldCase& c : kHolds) {
    if (c.hold == Hold::kOtherUser && !IsRoot()) continue;
    SCOPED_TRACE(c.name);
    Prepare();
    FileHolder holder(paths_.listing, c.hold);
    ASSERT_TRUE(holder.Held());

    const LinuxAttemptResult by_lease = AttemptReplacement(RealLinuxCalls(), paths_, scanned_);
    EXPECT_EQ(by_lease.outcome, AttemptOutcome::kHeldOpen);
    EXPECT_EQ(by_lease.check, HolderCheck::kLease);
    ExpectUntouched("lease");

    // Where no lease can be had, the scan looks into every process (all of them as root).
    FaultInjectingLinuxCalls no_leases;
    no_leases.FailCall(Operation::kTakeWriteLease, 1, EINVAL);
    const LinuxAttemptResult by_scan = AttemptReplacement(no_leases, paths_, scanned_);
    EXPECT_EQ(by_scan.outcome, AttemptOutcome::kHeldOpen);
    EXPECT_EQ(by_scan.check, HolderCheck::kProcessScan);
    ExpectUntouched("scan");

    holder.LetGo();
    EXPECT_EQ(AttemptReplacement(RealLinuxCalls(), paths_, scanned_).outcome,
              AttemptOutcome::kReplaced);
    ExpectReplaced("let go");
  }
}

// A scan without privileges cannot read other users' descriptors or maps, says so, and still
// finds their locks, which every process may read.
TEST_F(LinuxReplacementTest, AnUnprivilegedScanSeesOnlyLocksOfOtherUsers) {
  if (!IsRoot()) GTEST_SKIP() << "needs root to run the scan as another user";
  const struct {
    Hold hold;
    Holders found;
  } cases[] = {
      {Hold::kRead, Holders::kNone},       {Hold::kWrite, Holders::kNone},
      {Hold::kPosixLock, Holders::kFound}, {Hold::kOfdLock, Holders::kFound},
      {Hold::kFlock, Holders::kFound},     {Hold::kMemoryMap, Holders::kNone},
  };
  const LinuxResult<LinuxStatus> status =
      RealLinuxCalls().Status(paths_.listing, LinkHandling::kFollow);
  ASSERT_TRUE(status.ok());
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.hold));
    FileHolder holder(paths_.listing, c.hold);
    ASSERT_TRUE(holder.Held());
    const pid_t scanner = fork();
    if (scanner == 0) {
      if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(100);
      const LinuxResult<HolderSearch> search = RealLinuxCalls().FindOtherHolders(status.value);
      if (!search.ok()) _exit(101);
      _exit((search.value.holders == Holders::kFound ? 1 : 0) +
            (search.value.coverage == Coverage::kPartial ? 2 : 0));
    }
    int wait_status = 0;
    ASSERT_EQ(waitpid(scanner, &wait_status, 0), scanner);
    ASSERT_TRUE(WIFEXITED(wait_status));
    const int code = WEXITSTATUS(wait_status);
    ASSERT_LT(code, 100) << code;
    EXPECT_EQ((code & 1) != 0, c.found == Holders::kFound);
    EXPECT_TRUE((code & 2) != 0) << "a scan that missed processes must say so";
  }
}

// Answers the search for holders as a test says, wherever processes hide from the real one.
class ScriptedHolders : public FaultInjectingLinuxCalls {
 public:
  LinuxResult<HolderSearch> FindOtherHolders(const LinuxStatus& file) override {
    if (answer) return {*answer, 0};
    return FaultInjectingLinuxCalls::FindOtherHolders(file);
  }
  std::optional<HolderSearch> answer;
};

// A listing of another user in a directory anyone may write to: no lease for a process that
// is not the owner, no hard link of a file it may not write, a scan that cannot see every
// process, and no way to give the copy the listing's owner. The listing stays as it was, with
// its owner: a board that reads it as that owner or through its group keeps its access.
TEST_F(LinuxReplacementTest, AnotherUsersListingIsLeftAsItWasWhenItsOwnerCannotBeKept) {
  if (!IsRoot()) GTEST_SKIP() << "needs root to act as another user";
  ASSERT_EQ(chmod(directory_.c_str(), 0777), 0);
  fs::remove(paths_.copy);
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(100);
    WriteAll(paths_.copy, kNew);
    const LinuxAttemptResult result = AttemptReplacement(RealLinuxCalls(), paths_, scanned_);
    _exit(result.outcome == AttemptOutcome::kAttributesRefused && result.error == EPERM
              ? 0
              : 10 + static_cast<int>(result.outcome));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ExpectUntouched("as another user");
  struct stat st {};
  ASSERT_EQ(stat(paths_.listing.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(LinuxReplacementTest, OutcomesLeaveTheFilesAsTheySay) {
  struct Case {
    const char* name;
    std::function<void(ScriptedHolders&)> arrange;
    AttemptOutcome outcome;
    HolderCheck check;
    const char* listing;  // what the listing holds afterwards
    const char* backup;   // what the backup holds afterwards, nullptr for none
    bool copy_kept;
  };
  const std::string appended = kOld + "NEW.ZIP  an upload's entry\r\n";
  const std::vector<Case> cases = {
      {"free", [](auto&) {}, AttemptOutcome::kReplaced, HolderCheck::kLease, kNew.c_str(),
       kOld.c_str(), false},
      {"no backup yet", [this](auto&) { fs::remove(paths_.backup); }, AttemptOutcome::kReplaced,
       HolderCheck::kLease, kNew.c_str(), kOld.c_str(), false},
      {"entry appended after the scan began", [&](auto&) { WriteAll(paths_.listing, appended); },
       AttemptOutcome::kListingChanged, HolderCheck::kLease, appended.c_str(), kOlderBackup.c_str(),
       true},
      {"another file put in the listing's place",
       [this](auto&) {
         WriteAll(paths_.listing + ".tmp", kOld);
         fs::rename(paths_.listing + ".tmp", paths_.listing);
       },
       AttemptOutcome::kListingChanged, HolderCheck::kLease, kOld.c_str(), kOlderBackup.c_str(),
       true},
      {"another file put in the listing's place after it was opened",
       [this](auto& files) {
         files.BeforeEachCall([this](Operation operation) {
           if (operation != Operation::kStatusOf) return;
           WriteAll(paths_.listing + ".tmp", kOld);
           fs::rename(paths_.listing + ".tmp", paths_.listing);
         });
       },
       AttemptOutcome::kListingChanged, HolderCheck::kLease, kOld.c_str(), kOlderBackup.c_str(),
       true},
      {"backup name taken by a directory",
       [this](auto&) {
         fs::remove(paths_.backup);
         fs::create_directories(fs::path(paths_.backup) / "inside");
       },
       AttemptOutcome::kBackupRefused, HolderCheck::kLease, kOld.c_str(), nullptr, true},
      {"copy missing", [this](auto&) { fs::remove(paths_.copy); }, AttemptOutcome::kReplaceFailed,
       HolderCheck::kLease, kOld.c_str(), kOlderBackup.c_str(), false},
      {"final rename refused", [](auto& files) { files.FailCall(Operation::kRename, 1, EIO); },
       AttemptOutcome::kReplaceFailed, HolderCheck::kLease, kOld.c_str(), kOlderBackup.c_str(),
       true},
      {"another file put under the copy's name just before the rename",
       [this](auto& files) {
         files.BeforeEachCall([this](Operation operation) {
           if (operation != Operation::kLink) return;
           WriteAll(paths_.copy + ".tmp", kNew);
           fs::rename(paths_.copy + ".tmp", paths_.copy);
         });
       },
       AttemptOutcome::kReplaceFailed, HolderCheck::kLease, kOld.c_str(), kOlderBackup.c_str(),
       true},
      {"a link planted under the pending backup's name",
       [this](auto&) { fs::create_symlink(paths_.backup, PendingBackupName(paths_)); },
       AttemptOutcome::kReplaced, HolderCheck::kLease, kNew.c_str(), kOld.c_str(), false},
      {"the listing's owner cannot be given to the copy",
       [this](auto& files) {
         if (IsRoot()) {
           ASSERT_EQ(chown(paths_.listing.c_str(), kNobody, kNobody), 0);
         }
         files.FailCall(Operation::kChangeOwner, 1, EPERM);
       },
       IsRoot() ? AttemptOutcome::kAttributesRefused : AttemptOutcome::kReplaced,
       HolderCheck::kLease, IsRoot() ? kOld.c_str() : kNew.c_str(),
       IsRoot() ? kOlderBackup.c_str() : kOld.c_str(), IsRoot()},
      {"no leases here, every process seen",
       [](auto& files) {
         files.FailCall(Operation::kTakeWriteLease, 1, EINVAL);
         files.answer = HolderSearch{Holders::kNone, Coverage::kComplete, 0};
       },
       AttemptOutcome::kReplaced, HolderCheck::kProcessScan, kNew.c_str(), kOld.c_str(), false},
      {"not the owner, some processes unseen",
       [](auto& files) {
         files.FailCall(Operation::kTakeWriteLease, 1, EACCES);
         files.answer = HolderSearch{Holders::kNone, Coverage::kPartial, 3};
       },
       AttemptOutcome::kReplaced, HolderCheck::kUnchecked, kNew.c_str(), kOld.c_str(), false},
      {"no leases, and no processes to look into",
       [](auto& files) {
         files.FailCall(Operation::kTakeWriteLease, 1, EINVAL);
         files.FailCall(Operation::kFindOtherHolders, 1, ENOENT);
       },
       AttemptOutcome::kReplaced, HolderCheck::kUnchecked, kNew.c_str(), kOld.c_str(), false},
      {"no leases, a holder seen",
       [](auto& files) {
         files.FailCall(Operation::kTakeWriteLease, 1, EINVAL);
         files.answer = HolderSearch{Holders::kFound, Coverage::kPartial, 1};
       },
       AttemptOutcome::kHeldOpen, HolderCheck::kProcessScan, kOld.c_str(), kOlderBackup.c_str(),
       true},
      {"hard links refused", [](auto& files) { files.FailCall(Operation::kLink, 1, EPERM); },
       AttemptOutcome::kReplaced, HolderCheck::kLease, kNew.c_str(), kOld.c_str(), false},
      {"hard links and then the backup's rename refused",
       [](auto& files) {
         files.FailCall(Operation::kLink, 1, EPERM);
         files.FailCall(Operation::kRename, 1, EACCES);
       },
       AttemptOutcome::kBackupRefused, HolderCheck::kLease, kOld.c_str(), kOlderBackup.c_str(),
       true},
      {"lease broken during the replacement",
       [](auto& files) { files.FailCall(Operation::kLeaseStateOf, 1, EIO); },
       AttemptOutcome::kHeldOpen, HolderCheck::kLease, kOld.c_str(), kOlderBackup.c_str(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare();
    ScriptedHolders files;
    c.arrange(files);
    const LinuxAttemptResult result = AttemptReplacement(files, paths_, scanned_);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.check, c.check);
    EXPECT_EQ(ReadAll(paths_.listing), c.listing);
    if (c.backup != nullptr) {
      EXPECT_EQ(ReadAll(paths_.backup), c.backup);
    } else {
      EXPECT_FALSE(fs::is_regular_file(paths_.backup));
    }
    EXPECT_EQ(Exists(paths_.copy), c.copy_kept);
    if (c.copy_kept) {
      EXPECT_EQ(ReadAll(paths_.copy), kNew);
    }
    fs::remove_all(paths_.backup);
  }
}

// Linux calls that note each call made, and of each rename whether it gave the listing's name
// another file.
class NotingCalls : public FaultInjectingLinuxCalls {
 public:
  explicit NotingCalls(std::string listing) : listing_(std::move(listing)) {
    BeforeEachCall([this](Operation operation) { calls.push_back({operation, false}); });
  }
  int Rename(const std::string& from, const std::string& to, RenameMode mode) override {
    const int error = FaultInjectingLinuxCalls::Rename(from, to, mode);
    calls.back().onto_listing = error == 0 && to == listing_;
    return error;
  }

  struct Call {
    Operation operation;
    bool onto_listing;
  };
  std::vector<Call> calls;

 private:
  std::string listing_;
};

// Each time the listing's name gets another file, the replacement and its undoing alike, the
// directory is opened and flushed before any other name changes: without that a crash could
// bring back the old names.
TEST_F(LinuxReplacementTest, TheDirectoryIsFlushedAfterTheListingsNameChanges) {
  const struct {
    const char* name;
    bool links_refused;
    bool undone;  // the lease breaks during the replacement, which is put back
    AttemptOutcome outcome;
    int renames;  // how often the listing's name gets another file
  } cases[] = {
      {"a replacement", false, false, AttemptOutcome::kReplaced, 1},
      {"a replacement without hard links", true, false, AttemptOutcome::kReplaced, 1},
      {"a replacement put back", false, true, AttemptOutcome::kHeldOpen, 2},
      {"a replacement put back without hard links", true, true, AttemptOutcome::kHeldOpen, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare();
    NotingCalls files(paths_.listing);
    if (c.links_refused) {
      for (int nth = 1; nth <= 8; ++nth) files.FailCall(Operation::kLink, nth, EPERM);
    }
    if (c.undone) files.FailCall(Operation::kLeaseStateOf, 1, EIO);
    EXPECT_EQ(AttemptReplacement(files, paths_, scanned_).outcome, c.outcome);
    int renames = 0;
    for (size_t i = 0; i < files.calls.size(); ++i) {
      if (!files.calls[i].onto_listing) continue;
      ++renames;
      bool opened = false;
      bool flushed = false;
      for (size_t j = i + 1; j < files.calls.size() && !flushed; ++j) {
        const Operation operation = files.calls[j].operation;
        if (operation == Operation::kRename || operation == Operation::kLink ||
            operation == Operation::kUnlink) {
          break;
        }
        opened = opened || operation == Operation::kOpenDirectory;
        flushed = opened && operation == Operation::kSync;
      }
      EXPECT_TRUE(flushed) << "after call " << i;
    }
    EXPECT_EQ(renames, c.renames);
  }
}

// A node that opens the old listing during the replacement waits on the lease; the old listing is
// put back before it goes on, so its entry lands in the listing, not in the backup.
class OpenerDuringReplacement : public FaultInjectingLinuxCalls {
 public:
  explicit OpenerDuringReplacement(std::string listing) : listing_(std::move(listing)) {}

  int TakeWriteLease(int fd) override {
    lease_fd_ = fd;
    return FaultInjectingLinuxCalls::TakeWriteLease(fd);
  }
  int Rename(const std::string& from, const std::string& to, RenameMode mode) override {
    if (opener_ < 0) StartOpener();
    return FaultInjectingLinuxCalls::Rename(from, to, mode);
  }
  // Waits for the opener; true when it appended its entry.
  bool OpenerAppended() {
    int status = 0;
    return opener_ > 0 && waitpid(opener_, &status, 0) == opener_ && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
  }

  static constexpr const char* kEntry = "NEW.ZIP  appended during the replacement\r\n";

 private:
  void StartOpener() {
    opener_ = fork();
    if (opener_ == 0) {
      const int fd = open(listing_.c_str(), O_WRONLY | O_APPEND);
      const size_t length = std::char_traits<char>::length(kEntry);
      _exit(fd >= 0 && write(fd, kEntry, length) == static_cast<ssize_t>(length) ? 0 : 1);
    }
    // Until the opener is inside open(), waiting on the lease.
    for (int i = 0; i < 10000 && LeaseStateOf(lease_fd_).value == LeaseState::kHeld; ++i) {
      usleep(1000);
    }
  }

  std::string listing_;
  int lease_fd_ = -1;
  pid_t opener_ = -1;
};

TEST_F(LinuxReplacementTest, AnOpenerDuringTheReplacementGetsTheOldListingBack) {
  OpenerDuringReplacement files(paths_.listing);
  const LinuxAttemptResult result = AttemptReplacement(files, paths_, scanned_);
  EXPECT_EQ(result.outcome, AttemptOutcome::kHeldOpen);
  ASSERT_TRUE(files.OpenerAppended());
  EXPECT_EQ(ReadAll(paths_.listing), kOld + OpenerDuringReplacement::kEntry);
  EXPECT_EQ(ReadAll(paths_.copy), kNew);
  // The copy lacks the entry: the next attempt asks for a new scan.
  EXPECT_EQ(AttemptReplacement(RealLinuxCalls(), paths_, scanned_).outcome,
            AttemptOutcome::kListingChanged);
}

// Each file operation of the replacement fails in turn, with hard links and without. The listing is
// always the old or the new one, a backup always a valid old listing, and a later attempt
// goes through where the outcome asks for one.
TEST_F(LinuxReplacementTest, AFailureAtAnyStepLeavesAWholeListing) {
  const struct {
    const char* name;
    bool links_refused;
  } modes[] = {{"hard links", false}, {"hard links refused", true}};
  for (const auto& mode : modes) {
    const auto arrange = [&](FaultInjectingLinuxCalls& files) {
      Prepare();
      if (!mode.links_refused) return;
      for (int nth = 1; nth <= 8; ++nth) files.FailCall(Operation::kLink, nth, EPERM);
    };
    FaultInjectingLinuxCalls counting;
    arrange(counting);
    ASSERT_EQ(AttemptReplacement(counting, paths_, scanned_).outcome, AttemptOutcome::kReplaced);
    for (size_t op = 0; op < FaultInjectingLinuxCalls::kOperations; ++op) {
      const auto operation = static_cast<Operation>(op);
      for (int nth = 1; nth <= counting.Calls(operation); ++nth) {
        SCOPED_TRACE(std::string(mode.name) + ": operation " + std::to_string(op) + " call " +
                     std::to_string(nth));
        FaultInjectingLinuxCalls files;
        arrange(files);
        files.FailCall(operation, nth, EIO);
        const AttemptOutcome outcome = AttemptReplacement(files, paths_, scanned_).outcome;
        const std::string listing = ReadAll(paths_.listing);
        ASSERT_TRUE(fs::is_regular_file(paths_.listing));
        EXPECT_EQ(listing, outcome == AttemptOutcome::kReplaced ? kNew : kOld);
        ExpectValidBackup(listing);
        if (outcome == AttemptOutcome::kHeldOpen || outcome == AttemptOutcome::kBackupRefused) {
          EXPECT_EQ(AttemptReplacement(RealLinuxCalls(), paths_, scanned_).outcome,
                    AttemptOutcome::kReplaced);
          ExpectReplaced("retried");
        }
      }
    }
  }
}

// The replacement killed before each of its file operations in turn: the listing is whole, and the
// next attempt finishes what was begun.
TEST_F(LinuxReplacementTest, AKillAtAnyStepLeavesAWholeListing) {
  for (int nth = 1;; ++nth) {
    SCOPED_TRACE("killed before call " + std::to_string(nth));
    Prepare();
    const pid_t child = fork();
    if (child == 0) {
      FaultInjectingLinuxCalls files;
      int calls = 0;
      files.BeforeEachCall([&](Operation) {
        if (++calls == nth) raise(SIGKILL);
      });
      _exit(AttemptReplacement(files, paths_, scanned_).outcome == AttemptOutcome::kReplaced ? 0
                                                                                             : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
      ExpectReplaced("not killed");
      break;
    }
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(fs::is_regular_file(paths_.listing));
    const std::string listing = ReadAll(paths_.listing);
    ASSERT_TRUE(listing == kOld || listing == kNew);
    ExpectValidBackup(listing);
    if (listing == kOld) {
      EXPECT_EQ(AttemptReplacement(RealLinuxCalls(), paths_, scanned_).outcome,
                AttemptOutcome::kReplaced);
    }
    // Killed after the replacement, before the old listing took the backup's name: both backups
    // stay.
    if (listing == kOld || !Exists(PendingBackupName(paths_))) {
      ExpectReplaced("after the next attempt");
    }
  }
}

TEST_F(LinuxReplacementTest, TheCopyTakesTheListingsModeAndOwner) {
  const struct {
    uint32_t mode;
    uint32_t owner;  // kept only when root, who may give files away
    uint32_t group;
  } cases[] = {
      {0644, 0, 0},
      {0600, kNobody, kNobody},
      {0660, 0, kNobody},
      // Set-user and set-group bits survive the change of owner.
      {06755, kNobody, kNobody},
  };
  for (const auto& c : cases) {
    if (c.owner != geteuid() && !IsRoot()) continue;
    SCOPED_TRACE(c.mode);
    Prepare();
    ASSERT_EQ(chmod(paths_.copy.c_str(), 0600), 0);
    ASSERT_EQ(chown(paths_.listing.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(chmod(paths_.listing.c_str(), c.mode), 0);
    scanned_ = IdentityOfPath(paths_.listing);
    ASSERT_EQ(AttemptReplacement(RealLinuxCalls(), paths_, scanned_).outcome,
              AttemptOutcome::kReplaced);
    struct stat st {};
    ASSERT_EQ(stat(paths_.listing.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    EXPECT_EQ(st.st_uid, c.owner);
    EXPECT_EQ(st.st_gid, c.group);
    EXPECT_EQ(ReadAll(paths_.listing), kNew);
  }
}

// A listing named through symbolic links is replaced where they point; the links stay links.
TEST_F(LinuxReplacementTest, ALinkedListingIsReplacedWhereTheLinkPoints) {
  const struct {
    const char* name;
    std::vector<std::pair<const char*, const char*>> links;  // link name, target
    const char* real;                                        // the file they lead to
    const char* asked;                                       // the DOS name given
  } cases[] = {
      {"relative link", {{"DIR15", "data/listing.txt"}}, "data/listing.txt", "DIR15"},
      {"absolute link", {{"DIR15", "@/data/listing.txt"}}, "data/listing.txt", "dir15"},
      {"chain of links",
       {{"DIR15", "next"}, {"next", "data/listing.txt"}},
       "data/listing.txt",
       "DIR15"},
      {"linked directory", {{"gen", "data"}}, "data/DIR15", "GEN/DIR15"},
      {"no link, other case", {}, "dir15", "DIR15"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(directory_);
    fs::create_directories(directory_ / "data");
    const fs::path real = directory_ / c.real;
    WriteAll(real, kOld);
    for (const auto& [name, target] : c.links) {
      const std::string to = target[0] == '@' ? directory_.string() + (target + 1) : target;
      fs::create_symlink(to, directory_ / name);
    }
    const SysResult<ReplacementPaths> paths =
        ReplacementPathsFor(RealFileSystem(), (directory_ / c.asked).string(), ".###", ".BAK");
    ASSERT_TRUE(paths.ok()) << Number(paths.error);
    EXPECT_EQ(paths.value.listing, real.string());
    EXPECT_EQ(paths.value.copy, real.string() + ".###");
    EXPECT_EQ(paths.value.backup, real.string() + ".BAK");
    WriteAll(paths.value.copy, kNew);
    ASSERT_EQ(AttemptReplacement(RealLinuxCalls(), paths.value, IdentityOfPath(real)).outcome,
              AttemptOutcome::kReplaced);
    EXPECT_EQ(ReadAll(real), kNew);
    EXPECT_EQ(ReadAll(real.string() + ".BAK"), kOld);
    for (const auto& [name, target] : c.links) {
      EXPECT_TRUE(fs::is_symlink(directory_ / name)) << name;
      if (fs::is_regular_file(directory_ / name)) {
        EXPECT_EQ(ReadAll(directory_ / name), kNew);
      }
      EXPECT_FALSE(Exists(directory_ / (std::string(name) + ".BAK"))) << name;
    }
  }
}

TEST_F(LinuxReplacementTest, PathsFindAnOldBackupAndCopyWhateverTheirCase) {
  fs::remove(paths_.copy);
  fs::remove(paths_.backup);
  WriteAll(directory_ / "dir15.bak", kOlderBackup);
  WriteAll(directory_ / "Dir15.###", "left by a killed run");
  const SysResult<ReplacementPaths> paths =
      ReplacementPathsFor(RealFileSystem(), (directory_ / "dir15").string(), ".###", ".BAK");
  ASSERT_TRUE(paths.ok());
  EXPECT_EQ(paths.value.listing, paths_.listing);
  EXPECT_EQ(paths.value.copy, (directory_ / "Dir15.###").string());
  EXPECT_EQ(paths.value.backup, (directory_ / "dir15.bak").string());

  fs::create_symlink("nowhere", directory_ / "DANGLING");
  for (const char* missing : {"MISSING", "DANGLING"}) {
    EXPECT_FALSE(
        ReplacementPathsFor(RealFileSystem(), (directory_ / missing).string(), ".###", ".BAK").ok())
        << missing;
  }
}

// A process that looks the listing up by name all through many replacements never misses it.
TEST_F(LinuxReplacementTest, TheListingNeverGoesMissingDuringReplacements) {
  constexpr int kReplacements = 300;
  constexpr long kMostLookups = 200'000'000;
  struct Shared {
    std::atomic<int> stop{0};
    std::atomic<long> lookups{0};
    std::atomic<long> misses{0};
  };
  void* memory =
      mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  Shared* shared = new (memory) Shared;
  const pid_t looker = fork();
  if (looker == 0) {
    long lookups = 0;
    long misses = 0;
    struct stat st {};
    while (lookups < kMostLookups && shared->stop.load(std::memory_order_relaxed) == 0) {
      if (stat(paths_.listing.c_str(), &st) != 0) ++misses;
      ++lookups;
    }
    shared->lookups = lookups;
    shared->misses = misses;
    _exit(0);
  }
  int replaced = 0;
  for (int i = 0; i < kReplacements; ++i) {
    WriteAll(paths_.copy, i % 2 == 0 ? kNew : kOld);
    const AttemptOutcome outcome =
        AttemptReplacement(RealLinuxCalls(), paths_, IdentityOfPath(paths_.listing)).outcome;
    if (outcome != AttemptOutcome::kReplaced) break;
    ++replaced;
  }
  shared->stop = 1;
  EXPECT_EQ(replaced, kReplacements);
  ASSERT_EQ(waitpid(looker, nullptr, 0), looker);
  EXPECT_GT(shared->lookups.load(), 0);
  EXPECT_EQ(shared->misses.load(), 0);
  munmap(memory, sizeof(Shared));
}

}  // namespace
}  // namespace board
