// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "file_system.h"
#include "linux_calls.h"

namespace board {

// How an attempt made sure that no other process had the listing open.
enum class HolderCheck {
  kLease,        // a write lease, refused while any process of any user has the file open
  kProcessScan,  // no lease could be had; every process's files, maps and locks were seen
  kUnchecked,    // no lease, and some processes could not be seen into: went ahead regardless
};

// The end of one attempt.
struct SwapResult {
  SwapOutcome outcome = SwapOutcome::kReplaced;
  HolderCheck check = HolderCheck::kLease;  // meaningful once the listing was opened
  int error = 0;                            // the errno value of the step that failed
};

// One attempt to replace the listing by the cleaned copy, keeping the old listing as the
// backup. `scanned` is the listing's identity from before the scan opened it; the copy must
// be complete and flushed, and every descriptor of ours on the listing closed (one would
// refuse the lease as any other opener does). The listing's name never goes missing, the
// copy gets the listing's mode and, where allowed, its owner and group, and an older backup
// is removed only when the replacement goes ahead. With a claim on the copy, the file under
// the copy's name must be the claimed one (else kReplaceFailed, nothing changed). On kHeldOpen
// after a swap that an opener broke into, the old listing is back and the copy is under its own
// name again.
[[nodiscard]] SwapResult SwapInCopy(LinuxCalls& calls, const SwapPaths& paths,
                                    const FileIdentity& scanned);

// Gives the file at `path` the mode and, where allowed, the owner and group of `of`, so that
// it serves every node the file it replaces served. Returns 0 or the errno value.
[[nodiscard]] int TakeOverAttributes(LinuxCalls& calls, const std::string& path,
                                     const LinuxStatus& of);

// Flushes the entries of the directory holding `path`; best effort.
void SyncDirectoryOf(LinuxCalls& calls, const std::string& path);

}  // namespace board
