// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "files/file_system.h"
#include "files/replacer.h"
#include "linux_calls.h"

namespace board {

// How an attempt made sure that no other process had the listing open.
enum class HolderCheck {
  kLease,        // a write lease, refused while any process of any user has the file open
  kProcessScan,  // no lease could be had; every process's files, maps and locks were seen
  kUnchecked,    // no lease, and some processes could not be seen into: went ahead regardless
};

// The end of one attempt.
struct LinuxAttemptResult {
  AttemptOutcome outcome = AttemptOutcome::kReplaced;
  HolderCheck check = HolderCheck::kLease;  // meaningful once the listing was opened
  int error = 0;                            // the errno value of the step that failed
};

// One attempt to replace the listing by the cleaned copy, keeping the old listing as the
// backup. `scanned` is the listing's identity from before the scan opened it; the copy must
// be complete and flushed, and every descriptor of ours on the listing closed (one would
// refuse the lease as any other opener does). The listing's name never goes missing, the
// copy gets the listing's owner, group and mode (else kAttributesRefused, nothing changed), and
// an older backup is replaced only once the replacement can no longer be refused. The file
// under the copy's name must be the copy this run claimed or opened (else kReplaceFailed,
// nothing changed). On kHeldOpen
// after a replacement that an opener broke into, the old listing is back and the copy is under its
// own name again.
[[nodiscard]] LinuxAttemptResult AttemptReplacement(LinuxCalls& files,
                                                    const ReplacementPaths& paths,
                                                    const FileIdentity& scanned);

// A descriptor on a working file for one step: the claim's own when there is one, else the
// regular file at the name opened for the step (never through a link) and closed after it.
class WorkingFile {
 public:
  WorkingFile(LinuxCalls& calls, const std::string& path, int claim);
  WorkingFile(const WorkingFile&) = delete;
  WorkingFile& operator=(const WorkingFile&) = delete;
  ~WorkingFile();

  // The descriptor, or -1 when the file could not be opened.
  [[nodiscard]] int fd() const { return fd_; }
  // Why it could not be opened: the errno value, or 0.
  [[nodiscard]] int error() const { return error_; }

 private:
  LinuxCalls& calls_;
  int fd_ = -1;
  int error_ = 0;
  bool opened_ = false;
};

// Gives the open file `fd` the owner, group and mode of `of`, so that it serves every node the
// file it replaces served: the owner and group first (a change of owner clears the set-user
// and set-group bits), the mode last. Returns 0 or the errno value of the step refused.
[[nodiscard]] int TakeOverAttributes(LinuxCalls& files, int fd, const LinuxStatus& of);

// Renames `from` to `to` only while the name `from` still holds the open file `fd`
// (kNameChangedError when not). Returns 0 or the errno value.
[[nodiscard]] int RenameHeldFile(LinuxCalls& files, int fd, const std::string& from,
                                 const std::string& to);

// The name under which the new backup waits until the replacement can no longer be refused.
[[nodiscard]] std::string PendingBackupName(const ReplacementPaths& paths);

// Flushes the entries of the directory holding `path`; best effort.
void SyncDirectoryOf(LinuxCalls& files, const std::string& path);

}  // namespace board
