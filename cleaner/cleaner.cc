// SPDX-License-Identifier: MIT
#include "cleaner.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "cleaner_command_line.h"
#include "cleaner_end.h"
#include "files/dos_errors.h"
#include "files/dos_names.h"
#include "files/file_claim.h"
#include "files/host_path.h"
#include "files/platform_sizes.h"
#include "files/read_digest.h"
#include "files/replacement_paths.h"
#include "listing_scan.h"
#include "program/failure_causes.h"
#include "program/required_file.h"
#include "program/run_log.h"
#include "project_version.h"
#include "scanned_names.h"
#include "screen/missing_file_screen.h"

namespace board {

namespace {

constexpr std::string_view kTitle = " - ZENDUP Version 1.0 -";
constexpr std::string_view kCredit = "Upload Warning Cleaner by the moktap and zendup Developers";
// The contact line: this project, its version and where its manual is.
constexpr std::string_view kPackageName = "board-tools ";
constexpr std::string_view kManual = "  -  Manual: zendup(1) and zendup --help";
constexpr std::string_view kCopySuffix = ".###";
constexpr std::string_view kBackupSuffix = ".BAK";
constexpr std::string_view kJournalSuffix = ".JRN";
constexpr int kListingRecordLength = 5120;
// How many times a run reads a listing that changes while it is read, before it gives up.
constexpr int kMaxScans = 3;
constexpr int kRescanNoticeRow = 10;
// The most of a listing's path the status line has room for.
constexpr size_t kShownPathLength = 62;

void ShowBanner(Console& console) {
  console.SetColor(colour::kLightRed, colour::kBlack);
  console.CenterLine(kTitle);
  console.SetColor(colour::kYellow, colour::kBlack);
  console.CenterLine(kCredit);
  console.SetColor(colour::kLightGreen, colour::kBlack);
  console.CenterLine(std::string(kPackageName) + std::string(kProjectVersion) +
                     std::string(kManual));
  console.SetColor(colour::kLightGrey, colour::kBlack);
  console.CenterLine(std::string(68, '\xC4'));
}

// The status lines; with a scanned list a fourth one below them, on the row the cursor
// rests on, which stays there so that what comes below does not move. Returns that row.
int ShowStatusLines(Console& console, std::string_view listing, const ScannedNames* scanned) {
  console.Locate(12, 1);
  console.SetColor(colour::kYellow, colour::kBlack);
  console.PrintText("PCBoard DIR is  : ");
  console.PrintLine(listing);
  console.PrintLine("Processing line : ");
  console.PrintLine("Warnings Removed: ");
  const int kept_row = console.CursorRow();
  if (scanned != nullptr) {
    console.PrintText("Warnings Kept   : ");
    console.Locate(kept_row, 1);
  }
  return kept_row;
}

// Two rows below the status lines, one line in light red, and the program's colour back.
void ShowBelowStatusLines(Console& console, const std::string& message) {
  console.PrintLine("");
  console.PrintLine("");
  console.SetColor(colour::kLightRed, colour::kBlack);
  console.CenterLine(message);
  console.SetColor(colour::kLightGrey, colour::kBlack);
}

// A failure below the status lines. The cause behind `error`, where one is named, follows
// the message.
void ReportFailure(Console& console, std::string_view what, std::string_view path,
                   FailureCode error = FailureCode::kNone) {
  const std::string_view cause = FailureCause(error);
  std::string ending;
  if (!cause.empty()) {
    ending = " - ";
    ending += cause;
  }
  const std::string_view noun =
      path.ends_with(kCopySuffix) ? " the Listing's Copy" : " the Listing";
  std::string fallback(what);
  fallback += noun;
  fallback += ending;
  std::string text(what);
  text += ' ';
  text += path;
  text += ending;
  ShowBelowStatusLines(console, FittingText(std::move(text), fallback));
}

enum class ScanEnd {
  kScanned,
  kFailed,
  kHeld,  // another process's hold lets no one read the listing: wait for it, as for any
};

// How a scan into a copy ended, what it counted and which file it read.
struct ScanResult {
  ScanEnd end = ScanEnd::kFailed;
  ScanCounts counts;
  FileIdentity scanned;  // the listing's identity from before the scan read a byte
  ReadDigest read;       // what the scan read of the listing
  // For kFailed: what failed, and the DOS error number or channel error code behind it.
  CleanerOutcome failure = CleanerOutcome::kUnreadable;
  FailureCode error = FailureCode::kNone;
  // The lower screen's top row beside the status lines the scan showed: only their fourth
  // row can stand on it.
  int notice_top = kNoticeTop;
};

// Whether the file open on the listing's channel is the regular file the listing's own name
// holds, of the owner the listing had when the run first opened it (`first`, taken then).
// `named_identity` receives the identity the name shows.
bool StillTheListing(FileSystem& files, const ReplacementPaths& paths,
                     std::optional<FileStatus>& first, const FileStatus& opened,
                     FileIdentity& named_identity) {
  const SysResult<FileStatus> named = files.Status(paths.listing, LinkHandling::kNoFollow);
  if (!named.ok() || named.value.kind != FileKind::kRegular) return false;
  named_identity = IdentityOf(named.value);
  // Where files have no numbers (DOS), there are no links to swap in either.
  const bool numbered = opened.identity.file_index != 0;
  if (numbered && (named.value.identity.volume != opened.identity.volume ||
                   named.value.identity.file_index != opened.identity.file_index)) {
    return false;
  }
  if (!first) first = opened;
  return opened.owner == first->owner;
}

// The end of a scan that found another file than the listing under the listing's name: it
// is left alone, and the copy goes.
ScanResult LeftAlone(const ListingParts& parts, const ReplacementPaths& paths,
                     const std::string& shown_path) {
  parts.channels.CloseAll();
  parts.helpers.DeleteFile(paths.copy);
  ShowBelowStatusLines(parts.console, FittingText(shown_path + " Was Replaced - Left Alone",
                                                  "The Listing Was Replaced - Left Alone"));
  ScanResult result;
  result.failure = CleanerOutcome::kListingReplaced;
  return result;
}

// Scans the listing into a new copy, flushed to disk, with both channels closed afterwards.
// `first` is the listing as the run's first scan opened it.
ScanResult ScanIntoCopy(const ListingParts& parts, const ReplacementPaths& paths,
                        const std::string& shown_path, std::optional<FileStatus>& first,
                        const ScannedNames* scanned) {
  Console& console = parts.console;
  ChannelTable& channels = parts.channels;
  ScanResult result;
  // The copy is this run's claimed file, written anew on every scan.
  channels.RewriteFile(paths.copy, kCopyChannel);
  const FailureCode create_error = channels.ErrCode();
  const int kept_row = ShowStatusLines(console, shown_path, scanned);
  if (scanned != nullptr) result.notice_top = NoticeTopBeside(kept_row);
  if (create_error != FailureCode::kNone) {
    parts.helpers.DeleteFile(paths.copy);
    ReportFailure(console, "Unable to Create", ShownName(paths.copy), create_error);
    result.failure = CleanerOutcome::kCopyRefused;
    result.error = create_error;
    return result;
  }
  // A rescan opens only the regular file of the listing's owner under the listing's name: the
  // name may meanwhile lead to a link, a FIFO or another user's file.
  if (first) {
    const SysResult<FileStatus> named =
        parts.files.StatusForKind(paths.listing, LinkHandling::kNoFollow);
    if (named.ok() &&
        (named.value.kind != FileKind::kRegular || named.value.owner != first->owner)) {
      return LeftAlone(parts, paths, shown_path);
    }
  }
  channels.OpenFile(paths.listing, kListingChannel, kListingRecordLength,
                    mode_word::kInputSharedDenyNone);
  if (const FailureCode error = channels.ErrCode(); error != FailureCode::kNone) {
    // A listing that cannot be read must not pass for one without stamps.
    channels.CloseAll();
    if (error == dos::kSharingViolation) {
      // A node's open that shares no reading: held as any holder holds it.
      result.end = ScanEnd::kHeld;
      result.error = error;
      return result;
    }
    parts.helpers.DeleteFile(paths.copy);
    ReportFailure(console, "Unable to Read", shown_path, error);
    result.failure = CleanerOutcome::kUnreadable;
    result.error = error;
    return result;
  }
  // What the scan reads is compared with the listing's bytes again when the listing grows.
  channels.DigestReads(kListingChannel);
  // A name swapped under us between the look and the open is caught before a byte is read.
  // What the name shows then is the listing the scan reads: a node that appends from then on
  // changes it.
  const SysResult<FileStatus> opened = channels.ChannelStatus(kListingChannel);
  if (!opened.ok() || !StillTheListing(parts.files, paths, first, opened.value, result.scanned)) {
    return LeftAlone(parts, paths, shown_path);
  }
  // Until the scan first changes a line, the copy is the listing's own bytes: written only
  // once it differs, and never for a listing without stamps.
  channels.MirrorInput(kListingChannel, kCopyChannel);
  result.counts =
      ScanListing({channels, kListingChannel, kCopyChannel, scanned, kept_row}, console);
  // Only a copy that will take the listing's place needs to be on the disk first; one that
  // will not is left unwritten.
  if (result.counts.removed != 0) {
    channels.SyncFile(kCopyChannel);
  } else {
    channels.AbandonFile(kCopyChannel);
  }
  channels.CloseAll();
  const bool read_failed = channels.ChannelFault(kListingChannel) != FailureCode::kNone;
  if (read_failed || channels.ChannelFault(kCopyChannel) != FailureCode::kNone) {
    // An incomplete copy never takes the listing's place.
    parts.helpers.DeleteFile(paths.copy);
    result.error = channels.ChannelFault(read_failed ? kListingChannel : kCopyChannel);
    result.failure = read_failed ? CleanerOutcome::kUnreadable : CleanerOutcome::kCopyUnwritten;
    ReportFailure(console, read_failed ? "Unable to Read" : "Unable to Write",
                  read_failed ? shown_path : ShownName(paths.copy), result.error);
    return result;
  }
  result.read = channels.ChannelDigest(kListingChannel);
  result.end = ScanEnd::kScanned;
  return result;
}

// Above the status lines, in yellow: the listing changed while it was read.
void ShowRescanNotice(Console& console, int scan, int scans) {
  console.Locate(kRescanNoticeRow, 1);
  console.SetColor(colour::kYellow, colour::kBlack);
  console.CenterLine("Listing Changed While Read - Reading It Again (" + std::to_string(scan) +
                     " of " + std::to_string(scans) + ")");
  console.SetColor(colour::kLightGrey, colour::kBlack);
}

// Above the status lines, in yellow: what a node added while the listing was read is copied.
void ShowGrowthNotice(Console& console, int growths) {
  console.Locate(kRescanNoticeRow, 1);
  console.SetColor(colour::kYellow, colour::kBlack);
  console.CenterLine("Listing Grew While Read - New Entries Added to the Copy (" +
                     std::to_string(growths) + ")");
  console.SetColor(colour::kLightGrey, colour::kBlack);
}

// Below the status lines, in light red: the listing changed during every scan allowed.
void ReportStillChanging(Console& console, FileHelpers& helpers, const ReplacementPaths& paths,
                         std::string_view listing) {
  helpers.DeleteFile(paths.copy);
  ShowBelowStatusLines(console,
                       FittingText(std::string(listing) + " Kept Changing - Left As It Was",
                                   "The Listing Kept Changing - Left As It Was"));
}

// The file name at the end of a host path.
std::string FileNameOf(std::string_view path) {
  return std::string(path.substr(FileNameStart(path)));
}

// How a look at a listing that changed since it was read ended.
enum class Growth {
  kCopied,        // it had only grown: what was added is at the end of the copy too
  kNotOnlyGrown,  // something else changed, or it cannot be told: scan it again
  kFailed,        // the listing could not be read or the copy written: `error` says why
};

// When the listing only grew since `read` was taken (the same file of the same owner, as long
// or longer, and the bytes read still the same), copies what was added to the end of the copy
// as it is (a scan may itself have read what came after the look before it):
// the entries a node filed meanwhile are uploads not yet scanned, whose stamps stay. `read`
// and `scanned` then cover the longer listing. The listing's bytes are read again for the
// check: its time changed with the append, so only its bytes can tell.
Growth CopyWhatWasAdded(FileSystem& files, const ReplacementPaths& paths, const FileStatus& first,
                        ReadDigest& read, FileIdentity& scanned, DosErrorNumber& error) {
  // Data ended by a Ctrl-Z, or a last line without its line end, would join what follows.
  if (!read.ReachedEnd() || read.SawEndOfData() || !read.EndsALine()) {
    return Growth::kNotOnlyGrown;
  }
  const SysResult<FileStatus> before = files.Status(paths.listing, LinkHandling::kNoFollow);
  if (!before.ok() || before.value.kind != FileKind::kRegular ||
      before.value.owner != first.owner || before.value.identity.volume != scanned.volume ||
      before.value.identity.file_index != scanned.file_index ||
      before.value.identity.size < read.Bytes()) {
    return Growth::kNotOnlyGrown;
  }
  const OpenHandle listing(
      files, files.Open(paths.listing, Access::kRead, Sharing::kDenyNone, Creation::kExistingOnly));
  if (listing.handle() < 0) return Growth::kNotOnlyGrown;
  const SysResult<FileStatus> opened = files.StatusOf(listing.handle());
  if (!opened.ok() || opened.value.identity.file_index != scanned.file_index) {
    return Growth::kNotOnlyGrown;
  }
  const OpenHandle copy(files, files.Open(paths.copy, Access::kWrite, Sharing::kCompatibility,
                                          Creation::kExistingOnly));
  const auto fail = [&error](DosErrorNumber why) {
    error = why;
    return Growth::kFailed;
  };
  if (copy.handle() < 0) return fail(copy.error());
  if (const SysResult<int64_t> end = files.Seek(copy.handle(), 0, SeekFrom::kEnd); !end.ok()) {
    return fail(end.error);
  }
  const size_t buffer_size = PlatformSizes().channel_buffer;
  const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(buffer_size);
  ReadDigest again;
  for (;;) {
    // The bytes read before up to where they ended, then all that was added.
    size_t wanted = buffer_size;
    if (again.Bytes() < read.Bytes()) {
      wanted = static_cast<size_t>(
          std::min<int64_t>(read.Bytes() - again.Bytes(), static_cast<int64_t>(wanted)));
    }
    const SysResult<size_t> got = files.Read(listing.handle(), buffer.get(), wanted);
    if (!got.ok()) return fail(got.error);
    if (got.value == 0) break;
    const bool added = again.Bytes() >= read.Bytes();
    again.Add(buffer.get(), got.value);
    if (!added) {
      if (again.Bytes() == read.Bytes() && !again.SameBytes(read)) return Growth::kNotOnlyGrown;
      continue;
    }
    const SysResult<size_t> written = files.Write(copy.handle(), buffer.get(), got.value);
    if (!written.ok() || written.value != got.value) {
      return fail(written.ok() ? dos::kDiskFull : written.error);
    }
  }
  if (again.Bytes() < read.Bytes()) return Growth::kNotOnlyGrown;
  if (const DosErrorNumber synced = files.Sync(copy.handle()); synced != dos::kNone) {
    return fail(synced);
  }
  again.MarkEnd();
  read = again;
  scanned = IdentityOf(before.value);
  return Growth::kCopied;
}

// Scans and replaces until the listing holds still for one scan, at most kMaxScans times.
// `end` comes with the copy's and the backup's names and receives how the run ended. With a
// scanned list, only the stamps of the uploads it names go.
void CleanListing(const ListingParts& parts, const ReplacementPaths& paths,
                  const std::string& listing, const CountdownPace& pace,
                  std::optional<int> wait_seconds, const ScannedNames* scanned, CleanerEnd& end) {
  // The wait counts from the first refusal, of a read or of a replacement.
  HolderWaitState wait_state;
  std::optional<FileStatus> first;
  // A listing that grows while it is read is followed until the wait is over.
  std::optional<std::chrono::nanoseconds> growth_deadline;
  for (int scan = 1;; ++scan) {
    ScanResult result = ScanIntoCopy(parts, paths, listing, first, scanned);
    end.scans = scan;
    end.lines = result.counts.lines;
    end.removed = result.counts.removed;
    end.kept = result.counts.kept;
    if (result.end == ScanEnd::kFailed) {
      end.outcome = result.failure;
      end.reason = FailureReason(result.error);
      return;
    }
    if (result.end == ScanEnd::kHeld) {
      ++end.refusals;
      end.refusal = AttemptOutcome::kHeldOpen;
      end.reason = FailureReason(result.error);
      switch (
          WaitForHolder(parts, paths, listing, pace, wait_seconds, wait_state, result.notice_top)) {
        case HolderWait::kRetry:
          // A read no one could make is no scan of the listing.
          --scan;
          continue;
        case HolderWait::kGaveUp:
          end.outcome = CleanerOutcome::kGaveUp;
          end.wait_seconds = wait_seconds.value_or(0);
          return;
        case HolderWait::kAborted:
          end.outcome = CleanerOutcome::kAborted;
          return;
      }
    }
    if (result.counts.removed == 0 && result.counts.kept > 0) {
      // Every stamp kept: the listing stays as it is, as one without stamps does.
      ShowNothingRemoved(parts.console, parts.helpers, paths,
                         "No Warning Removed - No Stamped Upload in the Scanned List");
      end.outcome = CleanerOutcome::kNoStamps;
      return;
    }
    Replacement replacement;
    for (;;) {
      replacement = ReplaceListing(parts, paths, listing, result.counts.removed, result.scanned,
                                   pace, wait_seconds, wait_state, result.notice_top);
      if (replacement.end != ReplacementEnd::kRescan || !first) break;
      if (!growth_deadline) {
        growth_deadline =
            parts.clock.Now() + std::chrono::seconds(wait_seconds.value_or(kUnattendedWaitSeconds));
      }
      if (parts.clock.Now() >= *growth_deadline) break;
      DosErrorNumber error = dos::kNone;
      const Growth growth =
          CopyWhatWasAdded(parts.files, paths, *first, result.read, result.scanned, error);
      if (growth == Growth::kNotOnlyGrown) break;
      if (growth == Growth::kFailed) {
        parts.helpers.DeleteFile(paths.copy);
        ReportFailure(parts.console, "Unable to Write", ShownName(paths.copy), FailureOf(error));
        end.outcome = CleanerOutcome::kCopyUnwritten;
        end.reason = FailureReason(error);
        return;
      }
      ++end.growths;
      ShowGrowthNotice(parts.console, end.growths);
    }
    end.refusals += replacement.refusals;
    end.refusal = replacement.last.outcome;
    end.holders = replacement.holders;
    if (replacement.refusals > 0 || replacement.end == ReplacementEnd::kFailed) {
      end.reason = FailureReason(replacement.last.error);
    }
    switch (replacement.end) {
      case ReplacementEnd::kRescan:
        // A node filed an upload while we scanned: its entry must not be lost. A listing
        // that changes during every scan stays as it is, with all that was added to it.
        if (scan == kMaxScans) {
          ReportStillChanging(parts.console, parts.helpers, paths, listing);
          end.outcome = CleanerOutcome::kKeptChanging;
          return;
        }
        ShowRescanNotice(parts.console, scan + 1, kMaxScans);
        continue;
      case ReplacementEnd::kFailed:
        end.outcome = replacement.last.outcome == AttemptOutcome::kAttributesRefused
                          ? CleanerOutcome::kOwnerRefused
                          : CleanerOutcome::kReplaceFailed;
        return;
      case ReplacementEnd::kGaveUp:
        end.outcome = CleanerOutcome::kGaveUp;
        end.wait_seconds = wait_seconds.value_or(0);
        return;
      case ReplacementEnd::kNoStamps:
        end.outcome = CleanerOutcome::kNoStamps;
        return;
      case ReplacementEnd::kReplaced:
        end.outcome = CleanerOutcome::kReplaced;
        return;
      case ReplacementEnd::kAborted:
        end.outcome = CleanerOutcome::kAborted;
        return;
    }
  }
}

// How a log line names a listing: by the real path a DOS name stands for, or as it is.
enum class LoggedName { kResolved, kAsIs };

// Ends one listing's pass: its log line, then the exit code of how it ended.
int EndListing(const ListingParts& parts, std::string_view name, const CleanerEnd& end,
               LoggedName logged = LoggedName::kResolved) {
  parts.channels.CloseAll();
  if (PlatformWritesLogLines()) {
    const std::string path =
        logged == LoggedName::kResolved ? LoggedPath(parts.files, name) : std::string(name);
    parts.console.Log(CleanerLogLine(path, end));
  }
  return ExitCodeOf(end.outcome);
}

// Below the status lines, in light red: another cleaner is at work on the listing.
void ReportAnotherCleaner(Console& console, std::string_view listing) {
  ShowBelowStatusLines(
      console,
      FittingText("Another Cleaner Is at Work on " + std::string(listing) + " - Try Again Later",
                  "Another Cleaner Is at Work on the Listing - Try Again Later"));
}

// Cleans under the claim on the listing's copy, telling `end` how it went. Cleaners of one
// listing share the copy's name: the claim lets one of them at a time work on the listing.
// A second one does not wait behind the first, which may itself wait long for a node: it
// leaves the listing, its backup and the first one's copy alone and asks to be run later.
void CleanClaimedListing(const ListingParts& parts, const ReplacementPaths& paths,
                         const std::string& listing, const CountdownPace& pace,
                         std::optional<int> wait_seconds, const ScannedNames* scanned,
                         CleanerEnd& end) {
  FileClaim claim = FileClaim::Take(parts.replacer, paths.copy, LockWait::kNoWait);
  if (!claim.Held()) {
    (void)ShowStatusLines(parts.console, listing, scanned);
    if (claim.Error() == dos::kSharingViolation) {
      ReportAnotherCleaner(parts.console, listing);
      end.outcome = CleanerOutcome::kAnotherCleaner;
      return;
    }
    ReportFailure(parts.console, "Unable to Create", ShownName(paths.copy),
                  FailureOf(claim.Error()));
    end.outcome = CleanerOutcome::kCopyRefused;
    end.reason = FailureReason(claim.Error());
    return;
  }
  ReplacementPaths claimed = paths;
  claimed.copy_claim = claim.Handle();
  try {
    CleanListing(parts, claimed, listing, pace, wait_seconds, scanned, end);
  } catch (const std::bad_alloc&) {
    // What was allocated is given back as the stack unwinds. The listing is as it was (or
    // already replaced whole); the copy goes while the claim still holds it.
    parts.channels.CloseAll();
    parts.helpers.DeleteFile(paths.copy);
    ReportFailure(parts.console, "Unable to Clean", listing, FailureOf(kOutOfMemory));
    end.outcome = CleanerOutcome::kOutOfMemory;
    end.reason = FailureReason(kOutOfMemory);
  }
}

// The kind of the program's own file a name ends in, if any: a backup, a copy or a journal.
std::optional<CleanerOutcome> OwnFileKind(std::string_view name) {
  const std::string_view file_name = name.substr(FileNameStart(name));
  const auto ends_with = [file_name](std::string_view suffix) {
    return file_name.size() > suffix.size() &&
           EqualIgnoringCase(file_name.substr(file_name.size() - suffix.size()), suffix);
  };
  if (ends_with(kBackupSuffix)) return CleanerOutcome::kOwnBackup;
  if (ends_with(kCopySuffix)) return CleanerOutcome::kOwnCopy;
  if (ends_with(kJournalSuffix)) return CleanerOutcome::kOwnJournal;
  return std::nullopt;
}

// Whether the name is there as something other than a file, such as a directory or a device.
bool NamesNoFile(FileSystem& files, std::string_view listing) {
  if (HasWildcard(listing.substr(FileNameStart(listing)))) return false;
  const ResolvedName resolved = ResolveDosName(files, listing);
  if (resolved.status != NameStatus::kFound) return false;
  const SysResult<FileStatus> status = files.StatusForKind(resolved.path, LinkHandling::kFollow);
  return status.ok() && status.value.kind != FileKind::kRegular;
}

// The line of a named file that is one of the cleaner's own, left alone.
void ShowOwnFileLeftAlone(Console& console, std::string_view listing, CleanerOutcome kind) {
  const std::string_view what = kind == CleanerOutcome::kOwnBackup ? "Backup"
                                : kind == CleanerOutcome::kOwnCopy ? "Copy"
                                                                   : "Journal";
  console.SetColor(colour::kLightGrey, colour::kBlack);
  std::string own = "ZENDUP's Own ";
  own += what;
  own += " - Left Alone";
  console.PrintLine(FittingText(std::string(listing) + " Is " + own, own));
}

// The listing one name gives, cleaned with its own pass of the screen and its own log line,
// retried while held open as long as RetryWait gives for `terminal` and `wait_seconds`;
// returns the exit code of that listing.
int CleanNamedListing(const ListingParts& parts, TerminalPresence terminal,
                      const std::string& named, const CountdownPace& pace,
                      std::optional<int> wait_seconds, const ScannedNames* scanned) {
  Console& console = parts.console;
  std::string listing = named;
  UpperCase(listing);
  // The listing as the screen shows it; the file cleaned is always the one named.
  const std::string shown = ShownName(listing);
  CleanerEnd end;
  if (scanned != nullptr) end.too_long = scanned->TooLong();
  end.scanned = scanned != nullptr;
  if (const std::optional<CleanerOutcome> own = OwnFileKind(listing)) {
    ShowOwnFileLeftAlone(console, shown, *own);
    end.outcome = *own;
    return EndListing(parts, named, end);
  }
  console.ClearScreen();
  if (NamesNoFile(parts.files, listing)) {
    ShowBanner(console);
    (void)ShowStatusLines(console, shown, scanned);
    ShowBelowStatusLines(console, FittingText(shown + " Is Not a Listing", "Not a Listing"));
    end.outcome = CleanerOutcome::kNotAListing;
    return EndListing(parts, listing, end);
  }
  const FilePresence presence = RequireFile(parts.helpers, listing);
  if (presence == FilePresence::kMissing) {
    ShowMissingFileScreen(console, "Example Usage: ZENDUP C:\\PCB\\GEN\\DIR15");
    // Logged as named: the name nothing was found under, not the one shown in capitals.
    end.outcome = CleanerOutcome::kNotFound;
    return EndListing(parts, named, end);
  }

  ShowBanner(console);
  if (presence == FilePresence::kRefused) {
    const DosErrorNumber cause = parts.helpers.ErrorNumber();
    (void)ShowStatusLines(console, shown.substr(0, kShownPathLength), scanned);
    ReportFailure(console, "Unable to Read", shown, FailureOf(cause));
    end.outcome = CleanerOutcome::kUnreadable;
    end.reason = FailureReason(cause);
    return EndListing(parts, listing, end);
  }
  const SysResult<ReplacementPaths> paths =
      ReplacementPathsFor(parts.files, listing, kCopySuffix, kBackupSuffix);
  if (!paths.ok()) {
    (void)ShowStatusLines(console, shown, scanned);
    ReportFailure(console, "Unable to Read", shown);
    end.outcome = CleanerOutcome::kUnreadable;
    end.reason = FailureReason(paths.error);
    return EndListing(parts, listing, end);
  }
  // Only the log line names them.
  if (PlatformWritesLogLines()) {
    end.copy_name = FileNameOf(paths.value.copy);
    end.backup_name = FileNameOf(paths.value.backup);
  }
  CleanClaimedListing(parts, paths.value, shown, pace, RetryWait(terminal, wait_seconds), scanned,
                      end);
  return EndListing(parts, paths.value.listing, end, LoggedName::kAsIs);
}

// The listings the names give: where the program expands wildcards itself, each name with
// them stands for the files it matches; one that matches nothing stays, to be missing.
std::vector<std::string> ExpandedNames(FileSystem& files, const std::vector<std::string>& names) {
  std::vector<std::string> listings;
  for (const std::string& name : names) {
    const SysResult<std::vector<std::string>> matches = files.ExpandWildcards(name);
    if (!matches.ok() || matches.value.empty()) {
      listings.push_back(name);
      continue;
    }
    listings.insert(listings.end(), matches.value.begin(), matches.value.end());
  }
  return listings;
}

// The more serious of two exit codes: a failure over a run to try again, that over success.
int MoreSerious(int a, int b) {
  if (a == 1 || b == 1) return 1;
  if (a == kTryAgainLaterExitCode || b == kTryAgainLaterExitCode) return kTryAgainLaterExitCode;
  return a != 0 ? a : b;
}

// Reads the scanned list `named` into `scanned`. A list that cannot be read changes nothing:
// the banner, the reason in light red and the log line; returns false then.
bool ReadScannedList(FileSystem& files, Console& console, const std::string& named,
                     ScannedNames& scanned) {
  const Sizes& sizes = PlatformSizes();
  DosErrorNumber error = dos::kNone;
  ScannedNames::Reading reading = ScannedNames::Reading::kUnreadable;
  try {
    reading = scanned.Read(files, ResolveDosName(files, named).path, sizes.scanned_names,
                           sizes.scanned_name_length, error);
  } catch (const std::bad_alloc&) {
    error = kOutOfMemory;
  }
  if (reading == ScannedNames::Reading::kRead) return true;
  std::string_view cause = FailureCause(error);
  if (reading == ScannedNames::Reading::kNotAFile) cause = "Not a File";
  if (reading == ScannedNames::Reading::kTooManyNames) cause = "Too Many Names";
  if (error == dos::kFileNotFound || error == dos::kPathNotFound) cause = "Not Found";
  console.ClearScreen();
  ShowBanner(console);
  console.Locate(12, 1);
  console.SetColor(colour::kLightRed, colour::kBlack);
  constexpr std::string_view kUnable = "Unable to Read the Scanned List";
  console.CenterLine(FittingText(std::string(kUnable) + " " + ShownName(named), kUnable));
  std::string result(cause);
  if (!result.empty()) result += " - ";
  result += "Nothing Changed";
  console.CenterLine(result);
  console.SetColor(colour::kLightGrey, colour::kBlack);
  if (PlatformWritesLogLines()) {
    const std::string reason = reading == ScannedNames::Reading::kNotAFile ? "not a regular file"
                               : reading == ScannedNames::Reading::kTooManyNames
                                   ? "more than " + std::to_string(sizes.scanned_names) + " names"
                                   : FailureReason(error);
    console.Log(RunLogLine("zendup", LoggedPath(files, named),
                           "unable to read the scanned list: " + reason + ", nothing changed"));
  }
  return false;
}

}  // namespace

int RunCleaner(Layer& layer, const std::vector<std::string>& arguments, const CountdownPace& pace) {
  CleanerCommandLine command_line = ReadCleanerCommandLine(arguments);
  const std::vector<std::string> names = ListingNames(command_line.options.operands);
  if (command_line.options.request == ProgramRequest::kRun && names.empty()) {
    command_line.options.request = ProgramRequest::kUsageError;
    command_line.options.problem = "no listing named";
  }
  if (command_line.options.request != ProgramRequest::kRun) {
    return AnswerRequest(layer.files, {"zendup", kCleanerUsage}, command_line.options);
  }
  ScannedNames scanned;
  if (command_line.scanned_list) {
    if (!ReadScannedList(layer.files, layer.console, *command_line.scanned_list, scanned)) {
      return layer.EndProgram(1);
    }
  }
  const ScannedNames* passed = command_line.scanned_list ? &scanned : nullptr;
  const ListingParts parts{layer.files,   layer.replacer, layer.channels, layer.helpers,
                           layer.console, layer.keyboard, layer.clock};
  int exit_code = 0;
  for (const std::string& listing : ExpandedNames(layer.files, names)) {
    exit_code = MoreSerious(exit_code, CleanNamedListing(parts, layer.terminal, listing, pace,
                                                         command_line.wait_seconds, passed));
  }
  return layer.EndProgram(exit_code);
}

}  // namespace board
