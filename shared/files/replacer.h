// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "files/file_system.h"

namespace board {

// Whether a claim waits while another process holds the file.
enum class LockWait { kWait, kNoWait };

// The three files of a replacement, as host paths in the directory of the listing's real file.
struct ReplacementPaths {
  std::string listing;  // the listing itself, never a symbolic link
  std::string copy;     // the cleaned copy that takes the listing's place
  std::string backup;   // the name the old listing keeps
  // This run's claim on the copy (Replacer::ClaimFile), or -1: the copy is renamed only
  // while its name still holds the claimed file.
  int copy_claim = -1;
};

// How an attempt to put the copy in the listing's place ended.
enum class AttemptOutcome {
  kReplaced,        // the copy is the listing, the old listing is the backup
  kHeldOpen,        // another opener holds the listing: nothing changed, try again
  kBackupRefused,   // the backup could not be made: nothing changed, try again
  kListingChanged,  // the listing is not the file the scan read: scan it again
  kReplaceFailed,   // the copy could not take its place: the listing is as it was
  // the copy could not be given the listing's owner, group or mode: the listing is as it was
  kAttributesRefused,
};

// Whether an attempt could see every other opener of the listing.
enum class HoldersSeen {
  kAll,     // every opener, of any user, would have been found
  kNotAll,  // some processes could not be looked into: a replacement went ahead regardless
};

// The end of one replacement attempt.
struct AttemptResult {
  AttemptOutcome outcome = AttemptOutcome::kReplaced;
  DosErrorNumber error = DosErrorNumber::kNone;  // the DOS error number of the step that failed
  HoldersSeen holders = HoldersSeen::kAll;
};

// How putting a temporary file in the place of another ended.
enum class TemporaryEnd {
  kReplaced,           // the temporary is the target now
  kAttributesRefused,  // the temporary could not take the target's attributes: nothing moved
  kRenameRefused,      // the temporary could not take the target's place: nothing moved
};

// The end of a replacement by a temporary file.
struct TemporaryResult {
  TemporaryEnd end = TemporaryEnd::kReplaced;
  DosErrorNumber error = DosErrorNumber::kNone;  // the DOS error number of the step that failed
};

// The replacements a platform makes beside its file system: a working file (the copy, the
// temporary) claimed for this run alone, then put in the place of the listing or the
// description, each in the order of calls that keeps it safe on that platform (see
// platform/README.md). A claim's handle is one of the file system's, and the file system's
// opens of a claimed name reach the claimed file.
class Replacer {
 public:
  // Puts a complete, flushed temporary file in the place of `target` in one step: the
  // temporary takes the target's attributes first, and the new name is on the disk after.
  virtual TemporaryResult ReplaceByTemporary(const std::string& temporary,
                                             const std::string& target) = 0;
  // Puts the complete, flushed copy in the place of the listing, keeping the old listing
  // under the backup name, unless another opener holds the listing or it is no longer the
  // file whose identity is `scanned`. None of our handles may be open on the listing.
  virtual AttemptResult AttemptReplacement(const ReplacementPaths& paths,
                                           const FileIdentity& scanned) = 0;
  // Claims the file at `path` for this process alone, so that processes sharing a working
  // file's name take turns: opens it, created when missing but never emptied, never through a
  // symbolic link, and locks it, waiting while another process holds the claim or (kNoWait)
  // answering kSharingViolation. Only the holder empties, renames or removes the file; a file
  // nobody claims is a leftover of an ended run. A name that is a symbolic link or a second
  // name of another file is removed and the claim made on a new file. Returns a handle for
  // ReleaseClaim.
  virtual SysResult<int> ClaimFile(const std::string& path, LockWait wait) = 0;
  // Ends a claim taken with ClaimFile.
  virtual void ReleaseClaim(int claim) = 0;

 protected:
  // Never deleted through this interface: a platform's object lives as long as the program.
  ~Replacer() = default;
};

// The replacements of the machine the program runs on, over RealFileSystem().
Replacer& RealReplacer();

}  // namespace board
