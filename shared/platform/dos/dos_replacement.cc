// SPDX-License-Identifier: MIT
#include "dos_replacement.h"

#include "files/dos_errors.h"
#include "files/dos_names.h"
#include "files/host_path.h"

namespace board::dos {

namespace {

// Puts a finished new file in the place of an old one by two renames, the old file lying under a
// second name in between. Both replacements write the same Plan to a journal; FinishReplacementsOf
// reads it back and hands it to Recover, which chooses its step by which of the files are there. A
// refused rename is dealt with on the spot: the names are put back and the journal goes.
constexpr uint16_t kPlainAttributes = 0;
// Read-only, hidden, system and archive (1 + 2 + 4 + 20h). The directory and volume bits stay out,
// as a file cannot be given them.
constexpr uint16_t kFileAttributes = 0x27;

// What a journal records.
struct Plan {
  std::string target;
  std::string temporary;
  std::string kept;          // the original under its other name
  bool delete_kept = false;  // the stamper's OLD file goes; the listing's backup stays
};

// `name` with its extension replaced by `extension`.
std::string WithExtension(std::string_view name, std::string_view extension) {
  // Looks for the dot from the file name on, so that one in a directory's name is not taken:
  // "A.B\moktap.###" gives "A.B\moktap.JRN". Without a dot, npos takes the whole name and the
  // extension is added.
  const size_t dot = name.find('.', FileNameStart(name));
  std::string renamed(name.substr(0, dot));
  renamed += '.';
  renamed += extension;
  return renamed;
}

bool Present(ReplacementCalls& calls, const std::string& name) {
  return calls.Attributes(name).ok();
}

// Deletes a file of ours, also when it carries the read-only attribute of the original; a
// file that is not there is no failure.
DosErrorNumber Remove(ReplacementCalls& calls, const std::string& name) {
  (void)calls.SetAttributes(name, kPlainAttributes);
  const DosErrorNumber error = calls.Delete(name);
  return error == kFileNotFound ? kNone : error;
}

// Four lines, each ended by CR LF, as ReadJournal takes them apart: "DIR15", "DIR15.###",
// "DIR15.BAK", "K". The two must change together.
std::string JournalText(const Plan& plan) {
  return plan.target + "\r\n" + plan.temporary + "\r\n" + plan.kept + "\r\n" +
         (plan.delete_kept ? "D" : "K") + "\r\n";
}

bool ReadJournal(ReplacementCalls& calls, const std::string& journal, Plan& plan) {
  const SysResult<std::string> bytes = calls.ReadSmall(journal);
  if (!bytes.ok()) return false;
  std::string_view text = bytes.value;
  std::string_view lines[4];
  for (std::string_view& line : lines) {
    const size_t end = text.find("\r\n");
    // A text cut short lacks an end of line, so it is refused and `plan` stays as it was.
    if (end == std::string_view::npos) return false;
    line = text.substr(0, end);
    text.remove_prefix(end + 2);
  }
  plan = {std::string(lines[0]), std::string(lines[1]), std::string(lines[2]), lines[3] == "D"};
  return true;
}

void Recover(ReplacementCalls& calls, const Plan& plan) {
  if (Present(calls, plan.target)) {
    // Stopped before the first rename, or after the last: the target is whole.
    (void)Remove(calls, plan.temporary);
  } else if (Present(calls, plan.temporary)) {
    // Stopped between the renames: the complete copy takes the name.
    (void)calls.Rename(plan.temporary, plan.target);
  } else {
    (void)calls.Rename(plan.kept, plan.target);
  }
  // Looked up anew: if the rename above was refused, the kept file may be the last one left, so it
  // is deleted only once the target has its name.
  if (plan.delete_kept && Present(calls, plan.target)) (void)Remove(calls, plan.kept);
}

}  // namespace

TemporaryResult ReplaceFileByTemporary(ReplacementCalls& calls, const std::string& temporary,
                                       const std::string& target) {
  const SysResult<uint16_t> attributes = calls.Attributes(target);
  const bool target_there = attributes.ok();
  // A target that is not there is no refusal: the temporary then just takes the name, with nothing
  // to keep.
  if (!target_there && attributes.error != kFileNotFound) {
    return {TemporaryEnd::kAttributesRefused, attributes.error};
  }
  if (target_there) {
    if (const DosErrorNumber error = calls.SetAttributes(
            temporary, static_cast<uint16_t>(attributes.value & kFileAttributes));
        error != kNone) {
      return {TemporaryEnd::kAttributesRefused, error};
    }
  }
  const std::string journal = WithExtension(temporary, "JRN");
  const Plan plan{target, temporary, WithExtension(temporary, "OLD"), true};
  if (const DosErrorNumber error = calls.WriteCommitted(journal, JournalText(plan));
      error != kNone) {
    (void)Remove(calls, journal);
    return {TemporaryEnd::kRenameRefused, error};
  }
  if (target_there) {
    // DOS refuses a rename to a name in use, so an OLD file left from before goes first.
    DosErrorNumber error = Remove(calls, plan.kept);
    if (error == kNone) error = calls.Rename(target, plan.kept);
    if (error != kNone) {
      (void)Remove(calls, journal);
      return {TemporaryEnd::kRenameRefused, error};
    }
  }
  if (const DosErrorNumber error = calls.Rename(temporary, target); error != kNone) {
    // The old file gets its name back; when there was none, there is nothing to undo.
    if (target_there) (void)calls.Rename(plan.kept, target);
    (void)Remove(calls, journal);
    return {TemporaryEnd::kRenameRefused, error};
  }
  (void)Remove(calls, plan.kept);
  (void)Remove(calls, journal);
  return {};
}

AttemptResult AttemptReplacement(ReplacementCalls& calls, const ReplacementPaths& paths,
                                 const FileIdentity& scanned) {
  const SysResult<FileIdentity> identity = calls.Identity(paths.listing);
  // When only the size or time differs, the call itself went well, so kListingChanged comes with
  // the error kNone.
  if (!identity.ok() || !(identity.value == scanned)) {
    return {AttemptOutcome::kListingChanged, identity.error};
  }
  // SHARE refuses an open that denies others while any node holds the listing open.
  if (const DosErrorNumber error = calls.OpenExclusively(paths.listing); error != kNone) {
    const bool held = error == kSharingViolation || error == kAccessDenied;
    return {held ? AttemptOutcome::kHeldOpen : AttemptOutcome::kReplaceFailed, error};
  }
  const std::string journal = WithExtension(paths.copy, "JRN");
  const Plan plan{paths.listing, paths.copy, paths.backup, false};
  if (const DosErrorNumber error = calls.WriteCommitted(journal, JournalText(plan));
      error != kNone) {
    (void)Remove(calls, journal);
    return {AttemptOutcome::kReplaceFailed, error};
  }
  // This comes after the exclusive open, so that a held listing costs no backup; from here on the
  // older backup is gone even if the next rename is refused.
  if (const DosErrorNumber error = Remove(calls, paths.backup); error != kNone) {
    (void)Remove(calls, journal);
    return {AttemptOutcome::kBackupRefused, error};
  }
  if (const DosErrorNumber error = calls.Rename(paths.listing, paths.backup); error != kNone) {
    (void)Remove(calls, journal);
    // A node can open the listing after the check above, so the same two errors mean held here
    // too.
    const bool held = error == kAccessDenied || error == kSharingViolation;
    return {held ? AttemptOutcome::kHeldOpen : AttemptOutcome::kReplaceFailed, error};
  }
  if (const DosErrorNumber error = calls.Rename(paths.copy, paths.listing); error != kNone) {
    // The listing goes back under its name.
    (void)calls.Rename(paths.backup, paths.listing);
    (void)Remove(calls, journal);
    return {AttemptOutcome::kReplaceFailed, error};
  }
  (void)Remove(calls, journal);
  return {};
}

bool FinishReplacementsOf(ReplacementCalls& calls, const std::string& target) {
  // A bare "UPDESC.3" gives ".", so the search below is for ".\*.JRN".
  const std::string directory = DirectoryOf(target);
  const std::string wanted = calls.FullName(target);
  bool recovered = false;
  // The names are all found before the recovery renames and deletes in the directory.
  for (const std::string& name : calls.FindNames(JoinPath(directory, "*.JRN"))) {
    const std::string journal = JoinPath(directory, name);
    Plan plan;
    // The journal may spell the target in another way, so full names are compared. A journal of
    // another target is left for that target's own call.
    if (!ReadJournal(calls, journal, plan) || calls.FullName(plan.target) != wanted) continue;
    Recover(calls, plan);
    (void)Remove(calls, journal);
    recovered = true;
  }
  return recovered;
}

}  // namespace board::dos
