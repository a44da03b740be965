// SPDX-License-Identifier: MIT
#include "cleaner_end.h"

#include <gtest/gtest.h>

#include <string>

namespace board {
namespace {

// Every end of a run, as its log line tells it and with its exit code.
TEST(CleanerEndTest, EachOutcomeHasItsLogLineAndExitCode) {
  // Fills the fields in the same way whatever the outcome, so a text that drew on one it has no
  // use for would show: kNotFound has to read just "not found" although a reason, both file names
  // and a wait are set.
  const auto end = [](CleanerOutcome outcome) {
    CleanerEnd e;
    e.outcome = outcome;
    e.lines = 1204;
    e.removed = 3;
    e.copy_name = "DIR15.###";
    e.backup_name = "DIR15.BAK";
    e.reason = "Permission denied";
    e.wait_seconds = 600;
    return e;
  };
  // The end is taken by value, so a row's change alters that row's copy alone; auto lets each row
  // pass its own lambda.
  const auto with = [](CleanerEnd e, auto change) {
    change(e);
    return e;
  };
  // A row ties an end to its exit code and its text. The two kGaveUp rows differ only in the
  // refusal: the text changes with it, while the code stays 75.
  const struct {
    CleanerEnd end;
    int exit_code;
    // The row for kOutOfMemory sets its own reason, which shows that the words come from the field
    // and are not fixed by the outcome.
    std::string what;  // after "zendup: /srv/bbs/gen/DIR15: "
  } cases[] = {
      {end(CleanerOutcome::kNotFound), 0, "not found"},
      {end(CleanerOutcome::kNoStamps), 0, "no warning stamps found in 1204 lines"},
      {with(end(CleanerOutcome::kNoStamps), [](CleanerEnd& e) { e.lines = 1; }), 0,
       "no warning stamps found in 1 line"},
      {end(CleanerOutcome::kReplaced), 0,
       "3 warnings removed in 1204 lines, old listing kept as DIR15.BAK"},
      {with(end(CleanerOutcome::kReplaced),
            [](CleanerEnd& e) {
              // One warning and one refusal check the singular forms, "1 warning" and "1 retry";
              // the other rows use the plural for warnings.
              e.removed = 1;
              e.refusals = 1;
            }),
       0, "1 warning removed in 1204 lines, replaced after 1 retry, old listing kept as DIR15.BAK"},
      {with(end(CleanerOutcome::kReplaced),
            [](CleanerEnd& e) { e.holders = HoldersSeen::kNotAll; }),
       0,
       "3 warnings removed in 1204 lines, old listing kept as DIR15.BAK, replaced without seeing "
       "other users' open files"},
      {with(end(CleanerOutcome::kReplaced), [](CleanerEnd& e) { e.scans = 2; }), 0,
       "3 warnings removed in 1204 lines, read 2 times as it changed, old listing kept as "
       "DIR15.BAK"},
      {with(end(CleanerOutcome::kNoStamps), [](CleanerEnd& e) { e.scans = 3; }), 0,
       "no warning stamps found in 1204 lines, read 3 times as it changed"},
      {end(CleanerOutcome::kAborted), 0,
       "held open by another process, retrying ended by a key, left as it was"},
      {end(CleanerOutcome::kGaveUp), 75,
       "held open by another process, gave up after 600 s, left as it was"},
      {with(end(CleanerOutcome::kGaveUp),
            [](CleanerEnd& e) { e.refusal = AttemptOutcome::kBackupRefused; }),
       75,
       "unable to make the backup DIR15.BAK: Permission denied, gave up after 600 s, left as it "
       "was"},
      {end(CleanerOutcome::kUnreadable), 1, "unable to read: Permission denied"},
      {end(CleanerOutcome::kCopyRefused), 1,
       "unable to create the copy DIR15.###: Permission denied"},
      {end(CleanerOutcome::kCopyUnwritten), 1,
       "unable to write the copy DIR15.###: Permission denied"},
      {end(CleanerOutcome::kReplaceFailed), 1, "unable to replace: Permission denied"},
      {with(end(CleanerOutcome::kKeptChanging), [](CleanerEnd& e) { e.scans = 3; }), 1,
       "kept changing while read 3 times, left as it was"},
      {with(end(CleanerOutcome::kOutOfMemory), [](CleanerEnd& e) { e.reason = "Out of memory"; }),
       1, "unable to clean: Out of memory"},
      {end(CleanerOutcome::kAnotherCleaner), 75,
       "another cleaner is at work on it, left as it was"},
      {end(CleanerOutcome::kNotAListing), 1, "not a listing"},
      {end(CleanerOutcome::kOwnBackup), 0, "zendup's own backup, left alone"},
      {end(CleanerOutcome::kOwnCopy), 0, "zendup's own copy, left alone"},
      {end(CleanerOutcome::kOwnJournal), 0, "zendup's own journal, left alone"},
  };
  for (const auto& c : cases) {
    // The line is compared whole, so the order of the parts and the commas between them are pinned
    // along with the words. A reordering in WhatHappened has to be made here too.
    EXPECT_EQ(CleanerLogLine("/srv/bbs/gen/DIR15", c.end), "zendup: /srv/bbs/gen/DIR15: " + c.what);
    // The code is worked out from the outcome alone; the other fields of the end have no say in
    // it. The expected text labels the row if the codes differ.
    EXPECT_EQ(ExitCodeOf(c.end.outcome), c.exit_code) << c.what;
  }
}

}  // namespace
}  // namespace board
