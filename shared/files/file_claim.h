// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <string_view>

#include "keys/clock.h"

#include "files/replacer.h"

namespace board {

// A claim on a working file under its name exactly as the programs make it
// (Replacer::ClaimFile), held from Take until the object goes away. Processes that share a
// working file's name this way use it one at a time, and only the holder empties, renames or
// removes the file.
class FileClaim {
 public:
  // Claims the file, waiting while another process holds it or (kNoWait) giving up at once.
  // Held() tells whether it worked, Error() why not.
  [[nodiscard]] static FileClaim Take(Replacer& replacer, std::string_view name, LockWait wait);
  // Claims the file, trying again while another process holds it until `wait` has passed;
  // then Error() is kSharingViolation. Never blocks in the system for longer than a try.
  [[nodiscard]] static FileClaim TakeWithin(Replacer& replacer, Clock& clock, std::string_view name,
                                            std::chrono::seconds wait);

  FileClaim(FileClaim&& other) noexcept;
  FileClaim& operator=(FileClaim&& other) noexcept;
  FileClaim(const FileClaim&) = delete;
  FileClaim& operator=(const FileClaim&) = delete;
  // Releases the claim.
  ~FileClaim();

  // True while the claim is held.
  [[nodiscard]] bool Held() const { return lock_ >= 0; }
  // The DOS error number that refused the claim: kSharingViolation while another holds it.
  [[nodiscard]] DosErrorNumber Error() const { return error_; }
  // The claim's handle (ReplacementPaths::copy_claim), -1 when not held.
  [[nodiscard]] int Handle() const { return lock_; }
  // Releases the claim before the object goes.
  void Release();

 private:
  FileClaim(Replacer* replacer, int lock, DosErrorNumber error)
      : replacer_(replacer), lock_(lock), error_(error) {}

  Replacer* replacer_ = nullptr;
  int lock_ = -1;
  DosErrorNumber error_ = DosErrorNumber::kNone;
};

}  // namespace board
