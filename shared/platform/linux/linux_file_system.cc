// SPDX-License-Identifier: MIT
#include "linux_file_system.h"

#include <cerrno>
#include <utility>
#include <vector>

#include "files/dos_errors.h"
#include "linux_claim.h"
#include "linux_replacement.h"
#include "read_ahead_calls.h"

namespace board {

namespace {

template <typename T>
SysResult<T> Mapped(LinuxResult<T> result) {
  return {std::move(result.value), DosErrorFromLinux(result.error)};
}

FileStatus PortableStatus(const LinuxStatus& status) {
  return {status.kind, IdentityOf(status), status.owner};
}

SysResult<FileStatus> Mapped(const LinuxResult<LinuxStatus>& result) {
  return {PortableStatus(result.value), DosErrorFromLinux(result.error)};
}

}  // namespace

DosErrorNumber DosWriteErrorFromLinux(int linux_error) {
  if (linux_error == ENOSPC || linux_error == EFBIG || linux_error == EDQUOT) {
    RememberLinuxError(linux_error, dos::kDiskFull);
    return dos::kDiskFull;
  }
  return DosErrorFromLinux(linux_error);
}

int LinuxFileSystem::ClaimedDescriptor(const std::string& path) const {
  for (const Claim& claim : claims_) {
    if (claim.path == path) return claim.fd;
  }
  return -1;
}

// Linux has no sharing modes: every opener shares as under DOS without SHARE.
SysResult<int> LinuxFileSystem::Open(const std::string& path, Access access, Sharing /*sharing*/,
                                     Creation creation) {
  const int claimed = ClaimedDescriptor(path);
  if (claimed < 0 || creation == Creation::kCreateNew) {
    return Mapped(calls_.Open(path, access, creation));
  }
  // The claimed file itself, whatever its name holds by now: a name can be swapped under us
  // between two calls, the descriptor not.
  const LinuxResult<int> copy = calls_.Duplicate(claimed);
  if (!copy.ok()) return {-1, DosErrorFromLinux(copy.error)};
  int error = creation == Creation::kEmptyExisting ? calls_.Truncate(copy.value, 0) : 0;
  if (error == 0) error = calls_.Seek(copy.value, 0, SeekFrom::kStart).error;
  if (error != 0) {
    (void)calls_.Close(copy.value);
    return {-1, DosErrorFromLinux(error)};
  }
  return {copy.value, dos::kNone};
}

SysResult<size_t> LinuxFileSystem::Read(int handle, void* buffer, size_t size) {
  return Mapped(calls_.Read(handle, buffer, size));
}

SysResult<size_t> LinuxFileSystem::Write(int handle, const void* buffer, size_t size) {
  const LinuxResult<size_t> written = calls_.Write(handle, buffer, size);
  WroteBlock(handle, written);
  return {written.value, DosWriteErrorFromLinux(written.error)};
}

SysResult<size_t> LinuxFileSystem::WriteGathered(int handle, const WritePiece* pieces,
                                                 size_t count) {
  const LinuxResult<size_t> written = calls_.WriteGathered(handle, pieces, count);
  WroteBlock(handle, written);
  return {written.value, DosWriteErrorFromLinux(written.error)};
}

void LinuxFileSystem::WroteBlock(int handle, const LinuxResult<size_t>& written) {
  // The disk writes a large file while the program goes on, not all of it at the Sync that
  // ends the run (a copy of 60 MB on this machine's disk: a sixth less time).
  if (written.ok() && written.value >= kWriteBackBlock) calls_.StartWriteBack(handle);
}

SysResult<size_t> LinuxFileSystem::CopyRange(int from, int64_t offset, int to, size_t size) {
  const LinuxResult<size_t> copied = calls_.CopyRange(from, offset, to, size);
  WroteBlock(to, copied);
  // Where the kernel copies no bytes between these two files, the caller does.
  if (copied.error == EXDEV || copied.error == EINVAL || copied.error == ENOSYS ||
      copied.error == EOPNOTSUPP) {
    return {0, dos::kInvalidFunction};
  }
  return {copied.value, DosWriteErrorFromLinux(copied.error)};
}

SysResult<int64_t> LinuxFileSystem::Seek(int handle, int64_t offset, SeekFrom from) {
  return Mapped(calls_.Seek(handle, offset, from));
}

DosErrorNumber LinuxFileSystem::Close(int handle) {
  return DosErrorFromLinux(calls_.Close(handle));
}

DosErrorNumber LinuxFileSystem::Sync(int handle) { return DosErrorFromLinux(calls_.Sync(handle)); }

SysResult<FileStatus> LinuxFileSystem::StatusOf(int handle) {
  return Mapped(calls_.StatusOf(handle));
}

SysResult<FileStatus> LinuxFileSystem::Status(const std::string& path, LinkHandling links) {
  return Mapped(calls_.Status(path, links));
}

DosErrorNumber LinuxFileSystem::Unlink(const std::string& path) {
  return DosErrorFromLinux(calls_.Unlink(path));
}

DosErrorNumber LinuxFileSystem::Rename(const std::string& from, const std::string& to,
                                       RenameMode mode) {
  const int error = calls_.Rename(from, to, mode);
  if (mode == RenameMode::kNoReplace && error == EEXIST) return dos::kRenameTarget;
  return DosErrorFromLinux(error);
}

SysResult<std::vector<std::string>> LinuxFileSystem::ListDirectory(const std::string& path) {
  return Mapped(calls_.ListDirectory(path));
}

SysResult<std::string> LinuxFileSystem::RealPath(const std::string& path) {
  return Mapped(calls_.RealPath(path));
}

TemporaryResult LinuxFileSystem::ReplaceByTemporary(const std::string& temporary,
                                                    const std::string& target) {
  // A target that is gone has no attributes to pass on: the temporary takes its name as it is.
  const LinuxResult<LinuxStatus> original = calls_.Status(target, LinkHandling::kFollow);
  if (!original.ok() && original.error != ENOENT) {
    return {TemporaryEnd::kAttributesRefused, DosErrorFromLinux(original.error)};
  }
  const WorkingFile file(calls_, temporary, ClaimedDescriptor(temporary));
  if (file.fd() < 0) return {TemporaryEnd::kAttributesRefused, DosErrorFromLinux(file.error())};
  if (original.ok()) {
    if (const int error = TakeOverAttributes(calls_, file.fd(), original.value)) {
      return {TemporaryEnd::kAttributesRefused, DosErrorFromLinux(error)};
    }
  }
  // A second name of the target, to put it back if the rename brings something else there.
  const std::string pending = temporary + ".old";
  (void)calls_.Unlink(pending);
  const bool kept = original.ok() && calls_.Link(target, pending) == 0;
  if (const int error = RenameHeldFile(calls_, file.fd(), temporary, target)) {
    if (kept) (void)calls_.Rename(pending, target, RenameMode::kReplace);
    (void)calls_.Unlink(pending);
    return {TemporaryEnd::kRenameRefused, DosErrorFromLinux(error)};
  }
  if (kept) (void)calls_.Unlink(pending);
  // The rename has happened: a directory that cannot be flushed must not make a completed
  // replacement look failed.
  SyncDirectoryOf(calls_, target);
  return {};
}

AttemptResult LinuxFileSystem::AttemptReplacement(const ReplacementPaths& paths,
                                                  const FileIdentity& scanned) {
  const LinuxAttemptResult result = board::AttemptReplacement(calls_, paths, scanned);
  return {result.outcome, DosErrorFromLinux(result.error),
          result.check == HolderCheck::kUnchecked ? HoldersSeen::kNotAll : HoldersSeen::kAll};
}

SysResult<int> LinuxFileSystem::ClaimFile(const std::string& path, LockWait wait) {
  const LinuxResult<int> claimed = ClaimFileAt(calls_, path, wait);
  // Another holder means the file is in use, as DOS says of a file another process shares.
  if (claimed.error == EWOULDBLOCK) return {-1, dos::kSharingViolation};
  if (claimed.ok()) claims_.push_back({path, claimed.value});
  return {claimed.value, DosErrorFromLinux(claimed.error)};
}

// Closing the claim's descriptor, and every channel's duplicate of it, releases its lock.
void LinuxFileSystem::ReleaseClaim(int lock) {
  std::erase_if(claims_, [lock](const Claim& claim) { return claim.fd == lock; });
  (void)calls_.Close(lock);
}

namespace {

LinuxFileSystem& RealLinuxFileSystem() {
  static ReadAheadCalls calls(RealLinuxCalls());
  static LinuxFileSystem files(calls);
  return files;
}

}  // namespace

FileSystem& RealFileSystem() { return RealLinuxFileSystem(); }

Replacer& RealReplacer() { return RealLinuxFileSystem(); }

}  // namespace board
