#include "linux_swap.h"

#include <cerrno>

#include "host_path.h"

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

// Undoes a swap: the old listing under its name again, the cleaned copy under the copy's.
// False when the swap had to stand.
bool PutBack(LinuxCalls& files, const SwapPaths& paths) {
  const int linked = files.Link(paths.listing, paths.copy);
  if (linked == 0) {
    if (files.Rename(paths.backup, paths.listing, RenameMode::kReplace) == 0) return true;
    (void)files.Unlink(paths.copy);
    return false;
  }
  if (!LinksRefused(linked)) return false;
  if (files.Rename(paths.listing, paths.copy, RenameMode::kNoReplace) != 0) return false;
  if (files.Rename(paths.backup, paths.listing, RenameMode::kNoReplace) == 0) return true;
  (void)files.Rename(paths.copy, paths.listing, RenameMode::kNoReplace);
  return false;
}

}  // namespace

int TakeOverAttributes(LinuxCalls& files, const std::string& path, const LinuxStatus& of) {
  const LinuxResult<int> opened = files.Open(path, Access::kRead, Creation::kExistingOnly);
  if (!opened.ok()) return opened.error;
  const Descriptor copy(files, opened.value);
  // Only a privileged process gives a file away; an owner may still pass on the group.
  if (files.ChangeOwner(copy.fd(), of.owner, of.group) == EPERM) {
    (void)files.ChangeOwner(copy.fd(), kUnchanged, of.group);
  }
  // After the owner: a change of owner clears the set-user and set-group bits.
  return files.ChangePermissions(copy.fd(), of.permissions);
}

void SyncDirectoryOf(LinuxCalls& files, const std::string& path) {
  // Without the directory's entries on the disk a crash could bring back the old names.
  const LinuxResult<int> opened = files.OpenDirectory(DirectoryOf(path));
  if (!opened.ok()) return;
  const Descriptor directory(files, opened.value);
  (void)files.Sync(directory.fd());
}

SwapResult SwapInCopy(LinuxCalls& files, const SwapPaths& paths, const FileIdentity& scanned) {
  SwapResult result;
  const auto end = [&result](SwapOutcome outcome, int error = 0) {
    result.outcome = outcome;
    result.error = error;
    return result;
  };

  const LinuxResult<int> opened = files.Open(paths.listing, Access::kRead, Creation::kExistingOnly);
  if (!opened.ok()) {
    return end(opened.error == ENOENT ? SwapOutcome::kListingChanged : SwapOutcome::kBackupRefused,
               opened.error);
  }
  const Descriptor listing(files, opened.value);
  HeldLease lease(files);
  const int refused = lease.Take(listing.fd());
  if (refused == EAGAIN) return end(SwapOutcome::kHeldOpen, refused);

  // Read under the lease: no one can write to the file from here on.
  const LinuxResult<LinuxStatus> status = files.StatusOf(listing.fd());
  if (!status.ok()) return end(SwapOutcome::kReplaceFailed, status.error);
  if (!lease.Held()) {
    const LinuxResult<HolderSearch> search = files.FindOtherHolders(status.value);
    if (search.ok() && search.value.holders == Holders::kFound) {
      result.check = HolderCheck::kProcessScan;
      return end(SwapOutcome::kHeldOpen, refused);
    }
    // As DOS without file sharing would, the swap goes ahead when no one can be seen.
    result.check = search.ok() && search.value.coverage == Coverage::kComplete
                       ? HolderCheck::kProcessScan
                       : HolderCheck::kUnchecked;
  }
  if (IdentityOf(status.value) != scanned) return end(SwapOutcome::kListingChanged);
  const LinuxResult<LinuxStatus> named = files.Status(paths.listing, LinkHandling::kNoFollow);
  if (!named.ok()) {
    return end(named.error == ENOENT ? SwapOutcome::kListingChanged : SwapOutcome::kReplaceFailed,
               named.error);
  }
  if (named.value.device != status.value.device || named.value.inode != status.value.inode) {
    return end(SwapOutcome::kListingChanged);
  }

  if (const int error = TakeOverAttributes(files, paths.copy, status.value)) {
    return end(SwapOutcome::kReplaceFailed, error);
  }
  if (const int error = files.Unlink(paths.backup); error != 0 && error != ENOENT) {
    return end(SwapOutcome::kBackupRefused, error);
  }
  // A second name first, so that the listing's name is never missing; where the file system
  // refuses one, the listing itself takes the backup's name until the copy takes its place.
  enum class Backup { kLinked, kRenamed };
  Backup backup = Backup::kLinked;
  if (const int error = files.Link(paths.listing, paths.backup)) {
    if (!LinksRefused(error)) return end(SwapOutcome::kBackupRefused, error);
    if (const int renamed = files.Rename(paths.listing, paths.backup, RenameMode::kNoReplace)) {
      return end(SwapOutcome::kBackupRefused, renamed);
    }
    backup = Backup::kRenamed;
  }
  if (const int error = files.Rename(paths.copy, paths.listing, RenameMode::kReplace)) {
    if (backup == Backup::kLinked) {
      (void)files.Unlink(paths.backup);
    } else {
      (void)files.Rename(paths.backup, paths.listing, RenameMode::kNoReplace);
    }
    SyncDirectoryOf(files, paths.listing);
    return end(SwapOutcome::kReplaceFailed, error);
  }
  SyncDirectoryOf(files, paths.listing);

  // An open of the old listing that began before the swap now waits on the lease; released,
  // it would write to the backup. A node appending an upload's entry must find the listing.
  if (lease.Held()) {
    const LinuxResult<LeaseState> state = files.LeaseStateOf(listing.fd());
    if ((!state.ok() || state.value == LeaseState::kBroken) && PutBack(files, paths)) {
      SyncDirectoryOf(files, paths.listing);
      return end(SwapOutcome::kHeldOpen, state.error);
    }
  }
  return end(SwapOutcome::kReplaced);
}

}  // namespace board
