// SPDX-License-Identifier: MIT
#include "file_claim.h"

#include <string>

#include "dos_errors.h"
#include "dos_names.h"

namespace board {

// Claims a file by its DOS name and holds the lock in a movable object that gives it up on
// destruction. One attempt yields either a lock or an error code, and the timed form repeats that
// attempt until a deadline. A lock_ of -1 means nothing is held.
FileClaim FileClaim::Take(FileSystem& files, std::string_view name, LockWait wait) {
  const ResolvedName resolved = ResolveDosName(files, name);
  if (resolved.status == NameStatus::kDirectoryMissing) {
    return FileClaim(&files, -1, dos::kPathNotFound);
  }
  const SysResult<int> claimed = files.ClaimFile(resolved.path, wait);
  return FileClaim(&files, claimed.ok() ? claimed.value : -1, claimed.error);
}

FileClaim FileClaim::TakeWithin(FileSystem& files, Clock& clock, std::string_view name,
                                std::chrono::seconds wait) {
  // Short enough that a node waiting behind another goes on soon after it, long enough to
  // cost nothing while it waits.
  constexpr std::chrono::milliseconds kRetryPause{50};
  const std::chrono::nanoseconds deadline = clock.Now() + wait;
  for (;;) {
    FileClaim claim = Take(files, name, LockWait::kNoWait);
    // Only a sharing violation is retried. The clock is read after the attempt, so a wait of 0
    // still tries once.
    if (claim.Held() || claim.Error() != dos::kSharingViolation || clock.Now() >= deadline) {
      return claim;
    }
    clock.SleepFor(kRetryPause);
  }
}

FileClaim::FileClaim(FileClaim&& other) noexcept
    : files_(other.files_), lock_(other.lock_), error_(other.error_) {
  // Otherwise both destructors would release the same lock.
  other.lock_ = -1;
}

FileClaim& FileClaim::operator=(FileClaim&& other) noexcept {
  if (this != &other) {
    // Must come before files_ and lock_ are overwritten, or the old lock would stay held.
    Release();
    files_ = other.files_;
    lock_ = other.lock_;
    error_ = other.error_;
    other.lock_ = -1;
  }
  return *this;
}

FileClaim::~FileClaim() { Release(); }

void FileClaim::Release() {
  if (lock_ >= 0) files_->ReleaseLock(lock_);
  lock_ = -1;
}

}  // namespace board
