// SPDX-License-Identifier: MIT
#include "files/file_claim.h"

#include <string>

#include "files/dos_errors.h"

namespace board {

FileClaim FileClaim::Take(Replacer& replacer, std::string_view name, LockWait wait) {
  // The name exactly as the programs make it: every run that shares the file makes it so.
  // A look for the name in another case would read the whole directory on every run, as the
  // file is mostly missing.
  const SysResult<int> claimed = replacer.ClaimFile(std::string(name), wait);
  // A file made when missing is not found only when its directory is missing.
  const DosErrorNumber error =
      claimed.error == dos::kFileNotFound ? dos::kPathNotFound : claimed.error;
  return FileClaim(&replacer, claimed.ok() ? claimed.value : -1, error);
}

FileClaim FileClaim::TakeWithin(Replacer& replacer, Clock& clock, std::string_view name,
                                std::chrono::seconds wait) {
  // Short enough that a node waiting behind another goes on soon after it, long enough to
  // cost nothing while it waits.
  constexpr std::chrono::milliseconds kRetryPause{50};
  const std::chrono::nanoseconds deadline = clock.Now() + wait;
  for (;;) {
    FileClaim claim = Take(replacer, name, LockWait::kNoWait);
    if (claim.Held() || claim.Error() != dos::kSharingViolation || clock.Now() >= deadline) {
      return claim;
    }
    clock.SleepFor(kRetryPause);
  }
}

FileClaim::FileClaim(FileClaim&& other) noexcept
    : replacer_(other.replacer_), lock_(other.lock_), error_(other.error_) {
  other.lock_ = -1;
}

FileClaim& FileClaim::operator=(FileClaim&& other) noexcept {
  if (this != &other) {
    Release();
    replacer_ = other.replacer_;
    lock_ = other.lock_;
    error_ = other.error_;
    other.lock_ = -1;
  }
  return *this;
}

FileClaim::~FileClaim() { Release(); }

void FileClaim::Release() {
  if (lock_ >= 0) replacer_->ReleaseClaim(lock_);
  lock_ = -1;
}

}  // namespace board
