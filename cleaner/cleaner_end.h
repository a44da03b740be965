// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/file_system.h"
#include "files/replacer.h"

namespace board {

// How a run of the cleaner ended.
enum class CleanerOutcome {
  kNotFound,         // no listing of that name: the missing-file screen
  kNotAListing,      // the name is a directory or a device
  kOwnBackup,        // the name is one of the cleaner's own files, left alone: a backup,
  kOwnCopy,          // a copy,
  kOwnJournal,       // or a journal
  kNoStamps,         // nothing to remove: the listing untouched, no copy left
  kReplaced,         // the cleaned copy is the listing, the old listing the backup
  kAborted,          // a key ended the retrying: the listing as it was, the copy gone
  kGaveUp,           // still refused when the wait was over: the listing as it was
  kUnreadable,       // the listing could not be read
  kCopyRefused,      // the copy could not be created
  kCopyUnwritten,    // the copy could not be written
  kReplaceFailed,    // the copy could not take the listing's place
  kOwnerRefused,     // the copy could not be given the listing's owner, group or mode
  kKeptChanging,     // the listing changed during every scan allowed
  kListingReplaced,  // the listing's name came to hold a link or another user's file: left alone
  kOutOfMemory,      // an allocation failed: the copy is gone
  kAnotherCleaner,   // another cleaner is at work on the listing: left to it
};

// How a run of the cleaner ended, with what its log line tells.
struct CleanerEnd {
  CleanerOutcome outcome = CleanerOutcome::kNotFound;
  // For a failure: why, in the host's words (FailureReason).
  std::string reason;
  int64_t lines = 0;     // lines read by the last scan
  int64_t removed = 0;   // warnings it removed
  bool scanned = false;  // whether a scanned list (--scanned) chose the stamps that go
  int64_t kept = 0;      // with a scanned list: the stamps it kept, their uploads not in it
  int64_t too_long = 0;  // with a scanned list: its lines too long to name a file, ignored
  int scans = 1;         // how often the listing was read (again when it changed meanwhile)
  int growths = 0;       // how often what a node appended meanwhile was copied on
  int refusals = 0;      // refused attempts to replace it
  // Why the last attempt was refused: kHeldOpen or kBackupRefused.
  AttemptOutcome refusal = AttemptOutcome::kHeldOpen;
  int wait_seconds = 0;                     // for kGaveUp: how long it was retried
  HoldersSeen holders = HoldersSeen::kAll;  // for kReplaced
  std::string copy_name;                    // the copy's and the backup's file names
  std::string backup_name;
};

// The exit code of a run that ended so: 0 for the ends of a run that did what it could
// (nothing to do, or a key), 75 for those that may go through later, else 1.
[[nodiscard]] int ExitCodeOf(CleanerOutcome outcome);

// The log line of a run of the listing at `path`: "zendup: PATH: what happened".
[[nodiscard]] std::string CleanerLogLine(std::string_view path, const CleanerEnd& end);

}  // namespace board
