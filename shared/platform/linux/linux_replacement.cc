// SPDX-License-Identifier: MIT
#include "linux_replacement.h"

#include <cerrno>
#include <optional>

#include "files/host_path.h"

namespace board {

namespace {

// The owner or group argument that leaves it as it is.
constexpr uint32_t kUnchanged = static_cast<uint32_t>(-1);

// An open descriptor, closed when it goes.
class Descriptor {
 public:
  Descriptor(LinuxCalls& files, int fd) : files_(files), fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { (void)files_.Close(fd_); }

  int fd() const { return fd_; }

 private:
  LinuxCalls& files_;
  int fd_;
};

// A write lease on a descriptor, given up at the latest when it goes.
class HeldLease {
 public:
  explicit HeldLease(LinuxCalls& files) : files_(files) {}
  HeldLease(const HeldLease&) = delete;
  HeldLease& operator=(const HeldLease&) = delete;
  ~HeldLease() { Release(); }

  // Tries to take the lease; returns the platform error when it is refused.
  int Take(int fd) {
    const int error = files_.TakeWriteLease(fd);
    if (error == 0) fd_ = fd;
    return error;
  }
  bool Held() const { return fd_ >= 0; }
  void Release() {
    if (fd_ >= 0) (void)files_.ReleaseLease(fd_);
    fd_ = -1;
  }

 private:
  LinuxCalls& files_;
  int fd_ = -1;
};

// Errors of link() that mean the file system makes no second names for this file.
bool LinksRefused(int error) { return error == EPERM || error == EMLINK || error == ENOTSUP; }

// Undoes a replacement: the old listing under its name again, the cleaned copy under the copy's.
// False when the replacement had to stand.
bool PutBack(LinuxCalls& files, const ReplacementPaths& paths, const std::string& pending) {
  const int linked = files.Link(paths.listing, paths.copy);
  if (linked == 0) {
    if (files.Rename(pending, paths.listing, RenameMode::kReplace) == 0) return true;
    (void)files.Unlink(paths.copy);
    return false;
  }
  if (!LinksRefused(linked)) return false;
  if (files.Rename(paths.listing, paths.copy, RenameMode::kNoReplace) != 0) return false;
  if (files.Rename(pending, paths.listing, RenameMode::kNoReplace) == 0) return true;
  (void)files.Rename(paths.copy, paths.listing, RenameMode::kNoReplace);
  return false;
}

}  // namespace

WorkingFile::WorkingFile(LinuxCalls& calls, const std::string& path, int claim) : calls_(calls) {
  if (claim >= 0) {
    fd_ = claim;
    return;
  }
  const LinuxResult<int> opened = calls_.OpenToClaim(path);
  if (!opened.ok()) {
    error_ = opened.error;
    return;
  }
  fd_ = opened.value;
  opened_ = true;
  const LinuxResult<LinuxStatus> status = calls_.StatusOf(fd_);
  if (!status.ok() || status.value.kind != FileKind::kRegular) {
    error_ = status.ok() ? kNotRegularFileError : status.error;
    (void)calls_.Close(fd_);
    fd_ = -1;
    opened_ = false;
  }
}

WorkingFile::~WorkingFile() {
  if (opened_) (void)calls_.Close(fd_);
}

int TakeOverAttributes(LinuxCalls& files, int fd, const LinuxStatus& of) {
  const LinuxResult<LinuxStatus> now = files.StatusOf(fd);
  if (!now.ok()) return now.error;
  // Only a privileged process gives a file away; an owner may still pass on a group of its own.
  int error = 0;
  if (now.value.owner != of.owner) {
    error = files.ChangeOwner(fd, of.owner, of.group);
  } else if (now.value.group != of.group) {
    error = files.ChangeOwner(fd, kUnchanged, of.group);
  }
  if (error != 0) return error;
  return files.ChangePermissions(fd, of.permissions);
}

namespace {

// 0 when the name `path` holds the open file `held`, else kNameChangedError or the look's error.
int NameHolds(LinuxCalls& files, const std::string& path, const LinuxStatus& held) {
  const LinuxResult<LinuxStatus> named = files.Status(path, LinkHandling::kNoFollow);
  if (!named.ok()) return named.error == ENOENT ? kNameChangedError : named.error;
  if (named.value.device != held.device || named.value.inode != held.inode) {
    return kNameChangedError;
  }
  return 0;
}

}  // namespace

int RenameHeldFile(LinuxCalls& files, int fd, const std::string& from, const std::string& to) {
  const LinuxResult<LinuxStatus> held = files.StatusOf(fd);
  if (!held.ok()) return held.error;
  if (const int error = NameHolds(files, from, held.value)) return error;
  if (const int error = files.Rename(from, to, RenameMode::kReplace)) return error;
  // Someone who may write the directory can still swap the name between the look and the
  // rename: then `to` holds what was swapped in, and the caller puts the old file back.
  return NameHolds(files, to, held.value) == 0 ? 0 : kNameChangedError;
}

std::string PendingBackupName(const ReplacementPaths& paths) { return paths.backup + ".###"; }

void SyncDirectoryOf(LinuxCalls& files, const std::string& path) {
  // Without the directory's entries on the disk a crash could bring back the old names.
  const LinuxResult<int> opened = files.OpenDirectory(DirectoryOf(path));
  if (!opened.ok()) return;
  const Descriptor directory(files, opened.value);
  (void)files.Sync(directory.fd());
}

namespace {

// How the old listing keeps the backup's name.
enum class Backup { kLinked, kRenamed };

// A step's end of the attempt, when it ends there.
struct Stop {
  AttemptOutcome outcome;
  int error = 0;
};

// Without a lease, the processes themselves are looked into. As DOS without file sharing
// would, the replacement goes ahead when no one can be seen.
std::optional<Stop> LookForHolders(LinuxCalls& files, const LinuxStatus& listing, int refused,
                                   HolderCheck& check) {
  const LinuxResult<HolderSearch> search = files.FindOtherHolders(listing);
  if (search.ok() && search.value.holders == Holders::kFound) {
    check = HolderCheck::kProcessScan;
    return Stop{AttemptOutcome::kHeldOpen, refused};
  }
  check = search.ok() && search.value.coverage == Coverage::kComplete ? HolderCheck::kProcessScan
                                                                      : HolderCheck::kUnchecked;
  return std::nullopt;
}

// The open listing must be the file the scan read, still under the listing's name.
std::optional<Stop> CheckStillScanned(LinuxCalls& files, const ReplacementPaths& paths,
                                      const LinuxStatus& open, const FileIdentity& scanned) {
  if (IdentityOf(open) != scanned) return Stop{AttemptOutcome::kListingChanged};
  const LinuxResult<LinuxStatus> named = files.Status(paths.listing, LinkHandling::kNoFollow);
  if (!named.ok()) {
    return Stop{
        named.error == ENOENT ? AttemptOutcome::kListingChanged : AttemptOutcome::kReplaceFailed,
        named.error};
  }
  if (named.value.device != open.device || named.value.inode != open.inode) {
    return Stop{AttemptOutcome::kListingChanged};
  }
  return std::nullopt;
}

// Gives the old listing the pending backup's name: a second name first, so that the listing's
// name is never missing; where the file system refuses one, the listing itself takes the
// pending name until the copy takes its place. The backup itself is not touched yet.
LinuxResult<Backup> MakePendingBackup(LinuxCalls& files, const ReplacementPaths& paths,
                                      const std::string& pending) {
  // The older backup gives way at the end, by a rename that a directory there would refuse.
  const LinuxResult<LinuxStatus> older = files.Status(paths.backup, LinkHandling::kNoFollow);
  if (older.ok() && older.value.kind == FileKind::kDirectory) return {Backup::kLinked, EISDIR};
  if (!older.ok() && older.error != ENOENT) return {Backup::kLinked, older.error};
  // A leftover of a run that ended half-way, or a name someone put there: only a name goes.
  if (const int error = files.Unlink(pending); error != 0 && error != ENOENT) {
    return {Backup::kLinked, error};
  }
  const int error = files.Link(paths.listing, pending);
  if (error == 0) return {Backup::kLinked, 0};
  if (!LinksRefused(error)) return {Backup::kLinked, error};
  return {Backup::kRenamed, files.Rename(paths.listing, pending, RenameMode::kNoReplace)};
}

// Renames the copy over the listing while its name still holds our copy; when that fails, the
// pending backup is undone. Either way the directory's entries reach the disk.
int PutCopyInPlace(LinuxCalls& files, const ReplacementPaths& paths, int copy, Backup backup,
                   const std::string& pending) {
  const int error = RenameHeldFile(files, copy, paths.copy, paths.listing);
  if (error != 0) {
    // The old listing back under its name, over anything a refused or swapped rename left
    // there; where the pending name was a second name of it, that name goes.
    (void)files.Rename(pending, paths.listing, RenameMode::kReplace);
    if (backup == Backup::kLinked) (void)files.Unlink(pending);
  }
  SyncDirectoryOf(files, paths.listing);
  return error;
}

// An open of the old listing that began before the replacement now waits on the lease; released,
// it would write to the backup. A node appending an upload's entry must find the listing, so
// the replacement is undone. Answers the lease state's error when it was undone.
std::optional<int> UndoIfAnOpenerWaits(LinuxCalls& files, const ReplacementPaths& paths,
                                       int listing, const std::string& pending) {
  const LinuxResult<LeaseState> state = files.LeaseStateOf(listing);
  if ((state.ok() && state.value == LeaseState::kHeld) || !PutBack(files, paths, pending)) {
    return std::nullopt;
  }
  SyncDirectoryOf(files, paths.listing);
  return state.error;
}

}  // namespace

LinuxAttemptResult AttemptReplacement(LinuxCalls& files, const ReplacementPaths& paths,
                                      const FileIdentity& scanned) {
  LinuxAttemptResult result;
  const auto end = [&result](AttemptOutcome outcome, int error = 0) {
    result.outcome = outcome;
    result.error = error;
    return result;
  };

  const LinuxResult<int> opened = files.Open(paths.listing, Access::kRead, Creation::kExistingOnly);
  if (!opened.ok()) {
    // Gone, or something else than a file under the name now: the scan looks at it again.
    const bool changed =
        opened.error == ENOENT || opened.error == EISDIR || opened.error == kNotRegularFileError;
    return end(changed ? AttemptOutcome::kListingChanged : AttemptOutcome::kBackupRefused,
               opened.error);
  }
  const Descriptor listing(files, opened.value);
  HeldLease lease(files);
  const int refused = lease.Take(listing.fd());
  if (refused == EAGAIN) return end(AttemptOutcome::kHeldOpen, refused);

  // Read under the lease: no one can write to the file from here on.
  const LinuxResult<LinuxStatus> status = files.StatusOf(listing.fd());
  if (!status.ok()) return end(AttemptOutcome::kReplaceFailed, status.error);
  if (!lease.Held()) {
    if (const auto stop = LookForHolders(files, status.value, refused, result.check)) {
      return end(stop->outcome, stop->error);
    }
  }
  if (const auto stop = CheckStillScanned(files, paths, status.value, scanned)) {
    return end(stop->outcome, stop->error);
  }
  // The copy's name is looked up once, here, unless the copy is claimed; from here on the copy
  // is this descriptor, and its name is only checked to still hold it.
  const WorkingFile copy(files, paths.copy, paths.copy_claim);
  if (copy.fd() < 0) return end(AttemptOutcome::kReplaceFailed, copy.error());
  if (const int error = TakeOverAttributes(files, copy.fd(), status.value)) {
    return end(AttemptOutcome::kAttributesRefused, error);
  }
  const std::string pending = PendingBackupName(paths);
  const LinuxResult<Backup> backup = MakePendingBackup(files, paths, pending);
  if (!backup.ok()) return end(AttemptOutcome::kBackupRefused, backup.error);
  if (const int error = PutCopyInPlace(files, paths, copy.fd(), backup.value, pending)) {
    return end(AttemptOutcome::kReplaceFailed, error);
  }
  if (lease.Held()) {
    if (const std::optional<int> undone =
            UndoIfAnOpenerWaits(files, paths, listing.fd(), pending)) {
      return end(AttemptOutcome::kHeldOpen, *undone);
    }
  }
  // The replacement stands: only now does the older backup give way.
  if (files.Rename(pending, paths.backup, RenameMode::kReplace) == 0) {
    SyncDirectoryOf(files, paths.backup);
  }
  return end(AttemptOutcome::kReplaced);
}

}  // namespace board
