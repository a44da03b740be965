#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "file_system.h"

namespace board {

// The facts of a file that change when anyone writes to it or puts another file in its place.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modified_ns = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity that a status shows.
[[nodiscard]] FileIdentity IdentityOf(const FileStatus& status);

// The three files of a replacement, as host paths in the directory of the listing's real file.
struct SwapPaths {
  std::string listing;  // the listing itself, never a symbolic link
  std::string copy;     // the cleaned copy that takes the listing's place
  std::string backup;   // the name the old listing keeps
};

// The paths for replacing the listing of a DOS name, the copy and the backup named by the
// listing's path and a suffix. A listing named through symbolic links is replaced where they
// point, so that a link stays a link. Fails (ENOENT, or the platform's error) when the
// listing cannot be found.
[[nodiscard]] SysResult<SwapPaths> SwapPathsFor(FileSystem& files, std::string_view listing_name,
                                                std::string_view copy_suffix,
                                                std::string_view backup_suffix);

// How an attempt to put the copy in the listing's place ended.
enum class SwapOutcome {
  kReplaced,        // the copy is the listing, the old listing is the backup
  kHeldOpen,        // another process has the listing open: nothing changed, try again
  kBackupRefused,   // the backup could not be made: nothing changed, try again
  kListingChanged,  // the listing is not the file the scan read: scan it again
  kReplaceFailed,   // the copy could not take its place: the listing is as it was
};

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
  int error = 0;                            // the platform error of the step that failed
};

// One attempt to replace the listing by the cleaned copy, keeping the old listing as the
// backup. `scanned` is the listing's identity from before the scan opened it; the copy must
// be complete and flushed, and every descriptor of ours on the listing closed (one would
// refuse the lease as any other opener does). The listing's name never goes missing, the
// copy gets the listing's mode and, where allowed, its owner and group, and an older backup
// is removed only when the replacement goes ahead. On kHeldOpen after a swap that an opener
// broke into, the old listing is back and the copy is under its own name again.
[[nodiscard]] SwapResult SwapInCopy(FileSystem& files, const SwapPaths& paths,
                                    const FileIdentity& scanned);

}  // namespace board
