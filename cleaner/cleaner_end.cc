// SPDX-License-Identifier: MIT
#include "cleaner_end.h"

#include "program/run_log.h"

namespace board {

namespace {

// Why the last attempt was refused.
std::string RefusalText(const CleanerEnd& end) {
  // Only a refused backup brings a name and a reason with it; any other value, the default
  // kHeldOpen included, reads as a listing held open.
  if (end.refusal == AttemptOutcome::kBackupRefused) {
    return "unable to make the backup " + end.backup_name + ": " + end.reason;
  }
  return "held open by another process";
}

// What the scans read: the lines, and how often a listing that changed was read.
std::string ReadText(const CleanerEnd& end) {
  std::string text = Counted(end.lines, "line", "lines");
  // scans starts at 1, so a listing read once gets no remark; with 1204 lines and two scans the
  // text is "1204 lines, read 2 times as it changed".
  if (end.scans > 1) text += ", read " + Counted(end.scans, "time", "times") + " as it changed";
  // Appended entries are counted apart from rereads, so both remarks can stand in one text.
  if (end.growths > 0) {
    text += ", entries appended meanwhile copied " + Counted(end.growths, "time", "times");
  }
  if (end.too_long > 0) {
    text += ", " + Counted(end.too_long, "line", "lines") +
            " of the scanned list ignored as too long for a file name";
  }
  return text;
}

// With a scanned list, the stamps it kept.
std::string KeptText(const CleanerEnd& end) {
  // Whether a list was given decides, not the count: a run with a list says ", 0 kept" when it
  // spared nothing, and a run without one does not mention kept stamps.
  if (!end.scanned) return {};
  return ", " + std::to_string(end.kept) + " kept (not in the scanned list)";
}

// Builds the part of the log line after the path. The switch has no default, so a compiler that
// checks switches over enumerations can point out a new outcome without a text here; the empty
// string at the end is for a value outside the enumeration.
std::string WhatHappened(const CleanerEnd& end) {
  switch (end.outcome) {
    case CleanerOutcome::kNotFound:
      return "not found";
    case CleanerOutcome::kNotAListing:
      return "not a listing";
    case CleanerOutcome::kOwnBackup:
      return "zendup's own backup, left alone";
    case CleanerOutcome::kOwnCopy:
      return "zendup's own copy, left alone";
    case CleanerOutcome::kOwnJournal:
      return "zendup's own journal, left alone";
    case CleanerOutcome::kNoStamps:
      // Stamps were found but spared, so "no warning stamps found" would be untrue: two spared in
      // 6 lines read "no warning removed, 2 kept (not in the scanned list) in 6 lines, left as it
      // was".
      if (end.kept > 0)
        return "no warning removed" + KeptText(end) + " in " + ReadText(end) + ", left as it was";
      return "no warning stamps found in " + ReadText(end);
    // The braces give text a scope of its own; without them the later case labels would jump over
    // its initialisation, which C++ does not allow.
    case CleanerOutcome::kReplaced: {
      std::string text = Counted(end.removed, "warning", "warnings") + " removed" + KeptText(end) +
                         " in " + ReadText(end);
      if (end.refusals > 0) text += ", replaced after " + Counted(end.refusals, "retry", "retries");
      text += ", old listing kept as " + end.backup_name;
      if (end.holders == HoldersSeen::kNotAll) {
        text += ", replaced without seeing other users' open files";
      }
      return text;
    }
    case CleanerOutcome::kAborted:
      // Why the last attempt was refused comes first, then what ended the retrying, here and for
      // kGaveUp alike.
      return RefusalText(end) + ", retrying ended by a key, left as it was";
    case CleanerOutcome::kGaveUp:
      return RefusalText(end) + ", gave up after " + std::to_string(end.wait_seconds) +
             " s, left as it was";
    case CleanerOutcome::kUnreadable:
      return "unable to read: " + end.reason;
    case CleanerOutcome::kCopyRefused:
      return "unable to create the copy " + end.copy_name + ": " + end.reason;
    case CleanerOutcome::kCopyUnwritten:
      return "unable to write the copy " + end.copy_name + ": " + end.reason;
    case CleanerOutcome::kReplaceFailed:
      return "unable to replace: " + end.reason;
    case CleanerOutcome::kOwnerRefused:
      return "unable to give the copy the listing's owner and group: " + end.reason +
             ", left as it was";
    case CleanerOutcome::kListingReplaced:
      return "replaced by a link, a special file or another user's file during the run, left "
             "alone";
    case CleanerOutcome::kKeptChanging:
      // Here scans is the number of reads that were used up, so it is told even though no line
      // count is.
      return "kept changing while read " + Counted(end.scans, "time", "times") + ", left as it was";
    case CleanerOutcome::kOutOfMemory:
      return "unable to clean: " + end.reason;
    case CleanerOutcome::kAnotherCleaner:
      return "another cleaner is at work on it, left as it was";
  }
  return {};
}

}  // namespace

// Sorts the outcomes into three groups. As in WhatHappened there is no default, and the failures
// leave the switch for the 1 below it, which a value outside the enumeration would also get, so an
// unknown end does not pass for success.
int ExitCodeOf(CleanerOutcome outcome) {
  switch (outcome) {
    case CleanerOutcome::kNotFound:
    case CleanerOutcome::kOwnBackup:
    case CleanerOutcome::kOwnCopy:
    case CleanerOutcome::kOwnJournal:
    case CleanerOutcome::kNoStamps:
    case CleanerOutcome::kReplaced:
    case CleanerOutcome::kAborted:
      return 0;
    case CleanerOutcome::kGaveUp:
    case CleanerOutcome::kAnotherCleaner:
      return kTryAgainLaterExitCode;
    case CleanerOutcome::kNotAListing:
    case CleanerOutcome::kUnreadable:
    case CleanerOutcome::kCopyRefused:
    case CleanerOutcome::kCopyUnwritten:
    case CleanerOutcome::kReplaceFailed:
    case CleanerOutcome::kOwnerRefused:
    case CleanerOutcome::kKeptChanging:
    case CleanerOutcome::kListingReplaced:
    case CleanerOutcome::kOutOfMemory:
      break;
  }
  return 1;
}

// Joins the program's name, the path and the text of WhatHappened; kNotFound for
// /srv/bbs/gen/DIR15 gives "zendup: /srv/bbs/gen/DIR15: not found".
std::string CleanerLogLine(std::string_view path, const CleanerEnd& end) {
  return RunLogLine("zendup", path, WhatHappened(end));
}

}  // namespace board
