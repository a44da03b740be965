// SPDX-License-Identifier: MIT
#include "linux_claim.h"

#include <cerrno>

namespace board {

namespace {

// How many names that were no claimable file (links, second names) a claim removes before it
// gives up. A name that changed because a holder before us finished costs nothing: waiting
// in line behind other holders may see it change once for each of them.
constexpr int kNameRemovals = 16;

bool SameFile(const LinuxStatus& a, const LinuxStatus& b) {
  return a.device == b.device && a.inode == b.inode;
}

// Whether a file found at a working file's name may be taken over: one this user made, or
// root's own.
bool OwnedByUs(LinuxCalls& calls, const LinuxStatus& file) {
  return file.owner == calls.EffectiveUser() || file.owner == 0;
}

// Removes a name that no claim can be on; one already gone is fine.
int RemoveName(LinuxCalls& calls, const std::string& path) {
  const int error = calls.Unlink(path);
  return error == ENOENT ? 0 : error;
}

}  // namespace

// The lock is an flock on the working file itself. A lock on the directory needs one that can
// be opened (not so in a directory the user may write but not list) and would make cleaners
// of different listings in one directory wait on each other; a lock file beside the working
// file would stay for good and could pass for a listing in a loop over the directory; and a
// descriptor on the listing would refuse our own write lease. The file is opened without
// emptying it, since only the holder of the lock may empty, rename or remove it.
LinuxResult<int> ClaimFileAt(LinuxCalls& calls, const std::string& path, LockWait wait) {
  for (int removals = 0; removals < kNameRemovals;) {
    bool created = false;
    LinuxResult<int> opened = calls.OpenToClaim(path);
    if (opened.error == ENOENT) {
      // Private to this run from the start: no one else can open what we write into it.
      opened = calls.Open(path, Access::kReadWrite, Creation::kCreateNew);
      // Another run made the file first: its claim is looked at as any other.
      if (opened.error == EEXIST) continue;
      created = opened.ok();
    }
    if (opened.error == ELOOP) {
      // A claim never follows a symbolic link, so no one holds one on it.
      if (const int error = RemoveName(calls, path)) return {-1, error};
      ++removals;
      continue;
    }
    if (opened.error == EISDIR) return {-1, kNotRegularFileError};
    if (opened.error == EWOULDBLOCK) {
      // A lease on the file: only its owner can hold one, and a file of ours is leased by no
      // one but a run of ours.
      const LinuxResult<LinuxStatus> named = calls.Status(path, LinkHandling::kNoFollow);
      if (named.ok() && !OwnedByUs(calls, named.value)) return {-1, kOtherOwnerError};
      return {-1, EWOULDBLOCK};
    }
    if (!opened.ok()) return {-1, opened.error};
    const int fd = opened.value;
    const auto refuse = [&calls, fd](int error) {
      (void)calls.Close(fd);
      return LinuxResult<int>{-1, error};
    };
    const LinuxResult<LinuxStatus> found = calls.StatusOf(fd);
    if (!found.ok()) return refuse(found.error);
    // A FIFO or device could block or answer anything; a file of another user's may be held
    // open by that user, who would read what we write. Neither is taken over.
    if (found.value.kind != FileKind::kRegular) return refuse(kNotRegularFileError);
    if (!OwnedByUs(calls, found.value)) return refuse(kOtherOwnerError);
    if (const int error = calls.LockExclusive(fd, wait)) {
      // Where no lock can be had at all, the file this attempt made stays behind for no one.
      if (created && error != EWOULDBLOCK) (void)calls.Unlink(path);
      return refuse(error);
    }
    // The lock is on the file the name held at the open. The holder before us may have
    // renamed or removed that file since; only the file under the name is the claim.
    const LinuxResult<LinuxStatus> held = calls.StatusOf(fd);
    if (!held.ok()) return refuse(held.error);
    const LinuxResult<LinuxStatus> named = calls.Status(path, LinkHandling::kNoFollow);
    if (!named.ok() && named.error != ENOENT) return refuse(named.error);
    if (!named.ok() || !SameFile(held.value, named.value)) {
      (void)calls.Close(fd);
      continue;
    }
    if (held.value.links > 1) {
      // A second name of another file (a listing left linked by a run that ended half-way):
      // writing it would reach the other file. The name goes, the file keeps its other name,
      // and the claim is made on a new file.
      const int error = RemoveName(calls, path);
      (void)calls.Close(fd);
      if (error != 0) return {-1, error};
      ++removals;
      continue;
    }
    // A leftover of an ended run of ours may have been given another mode already.
    if (!created && held.value.permissions != 0600) {
      if (const int error = calls.ChangePermissions(fd, 0600)) return refuse(error);
    }
    return {fd, 0};
  }
  return {-1, ELOOP};
}

}  // namespace board
