// SPDX-License-Identifier: MIT
#include "windows_replacement.h"

#include <string>

#include "files/dos_errors.h"
#include "windows_errors.h"
#include "windows_text.h"

namespace board {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A handle from the calls, closed when it goes.
class CallHandle {
 public:
  CallHandle(WindowsCalls& calls, HANDLE handle) : calls_(calls), handle_(handle) {}
  CallHandle(const CallHandle&) = delete;
  CallHandle& operator=(const CallHandle&) = delete;
  ~CallHandle() { Close(); }

  [[nodiscard]] HANDLE Get() const { return handle_; }
  void Close() {
    if (handle_ != INVALID_HANDLE_VALUE) (void)calls_.Close(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  WindowsCalls& calls_;
  HANDLE handle_;
};

AttemptResult End(AttemptOutcome outcome, DWORD error = 0) {
  return {outcome, error == 0 ? dos::kNone : DosErrorFromWin32(error)};
}

// Whether another opener holds the file: it refuses an open that lets others only delete.
bool HeldByAnotherOpener(WindowsCalls& calls, const std::wstring& path) {
  const WindowsResult<HANDLE> probe =
      calls.Open(path, GENERIC_READ, FILE_SHARE_DELETE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (probe.ok()) (void)calls.Close(probe.value);
  return probe.error == ERROR_SHARING_VIOLATION;
}

// Whether the hold had the right to delete the listing: a rename over it refused for want of
// access then means an opener that came in meanwhile, even one gone again.
enum class DeleteRight { kHeld, kNotHeld };

// A failed step's outcome: an opener that came in meanwhile makes it a held listing.
AttemptResult Refused(WindowsCalls& calls, AttemptOutcome outcome, DWORD error,
                      const std::wstring& listing, DeleteRight right) {
  if ((error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) &&
      (right == DeleteRight::kHeld || HeldByAnotherOpener(calls, listing))) {
    return End(AttemptOutcome::kHeldOpen, error);
  }
  return End(outcome, error);
}

// Errors of CreateHardLinkW that mean the volume makes no second names (FAT).
bool LinksRefused(DWORD error) {
  return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED;
}

// The status of the file a name holds, without following a link; opening for the status
// only, no one's share mode refuses it.
WindowsResult<WindowsStatus> StatusAt(WindowsCalls& calls, const std::wstring& path) {
  const WindowsResult<HANDLE> opened =
      calls.Open(path, FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING,
                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
  if (!opened.ok()) return {{}, opened.error};
  const CallHandle file(calls, opened.value);
  return calls.StatusOf(file.Get());
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.volume == b.volume && a.file_index == b.file_index;
}

// Whether the name `path` holds the file of `identity`. After a rename by name it may not: a
// node that may write the directory can put another file under the old name just before.
bool NameHolds(WindowsCalls& calls, const std::wstring& path, const FileIdentity& identity) {
  const WindowsResult<WindowsStatus> now = StatusAt(calls, path);
  return now.ok() && SameFile(now.value.identity, identity);
}

// Whether the old listing, now under the backup's name, was written after its hold ended:
// by a node that opened it by name before the copy took the name.
bool WrittenSinceHeld(WindowsCalls& calls, const std::wstring& backup, const FileIdentity& held) {
  const WindowsResult<WindowsStatus> now = StatusAt(calls, backup);
  return now.ok() && SameFile(now.value.identity, held) && now.value.identity != held;
}

// Undoes a replacement: the old listing under its name again, the copy under its own. False when
// the replacement had to stand.
bool PutBack(WindowsCalls& calls, const std::wstring& listing, const std::wstring& copy,
             const std::wstring& backup) {
  if (calls.Move(listing, copy, RenameMode::kNoReplace) != 0) return false;
  if (calls.Move(backup, listing, RenameMode::kNoReplace) == 0) return true;
  (void)calls.Move(copy, listing, RenameMode::kNoReplace);
  return false;
}

// The most of what a node wrote on the old listing that is carried over to the new one.
constexpr int64_t kMostCarried = 1024 * 1024;

// Carries what a node appended to the old listing, now the backup, past the bytes the scan read
// on to the end of the listing, as a node appends, in one write: for when the old listing
// cannot be put back because a node has the new one open. The bytes go as they are, stamps
// and all, as new entries are unscanned uploads.
void CarryAppended(WindowsCalls& calls, const std::wstring& backup, const std::wstring& listing,
                   const FileIdentity& held) {
  const WindowsResult<HANDLE> old_opened =
      calls.Open(backup, GENERIC_READ, kShareAll, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
  if (!old_opened.ok()) return;
  const CallHandle old_listing(calls, old_opened.value);
  const WindowsResult<WindowsStatus> status = calls.StatusOf(old_listing.Get());
  if (!status.ok() || !SameFile(status.value.identity, held)) return;
  const int64_t added = status.value.identity.size - held.size;
  if (added <= 0 || added > kMostCarried) return;
  std::string bytes(static_cast<size_t>(added), '\0');
  const WindowsResult<DWORD> read =
      calls.ReadAt(old_listing.Get(), held.size, bytes.data(), static_cast<DWORD>(added));
  if (!read.ok() || read.value == 0) return;
  const WindowsResult<HANDLE> new_opened =
      calls.Open(listing, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                 FILE_FLAG_OPEN_REPARSE_POINT);
  if (!new_opened.ok()) return;
  const CallHandle new_listing(calls, new_opened.value);
  (void)calls.WriteAll(new_listing.Get(), bytes.data(), read.value);
  (void)calls.Flush(new_listing.Get());
}

}  // namespace

AttemptResult AttemptReplacement(WindowsCalls& calls, const ReplacementPaths& paths,
                                 const FileIdentity& scanned) {
  const std::wstring listing = WideFromBytes(paths.listing);
  const std::wstring copy = WideFromBytes(paths.copy);
  const std::wstring backup = WideFromBytes(paths.backup);

  // The hold: others may only delete the listing, so any other opener refuses it, and no one
  // writes to it while it lasts. Delete access lets the hold rename the listing itself.
  WindowsResult<HANDLE> opened = calls.Open(listing, GENERIC_READ | DELETE, FILE_SHARE_DELETE,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  DeleteRight right = DeleteRight::kHeld;
  if (opened.error == ERROR_ACCESS_DENIED) {
    right = DeleteRight::kNotHeld;
    opened =
        calls.Open(listing, GENERIC_READ, FILE_SHARE_DELETE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  }
  if (!opened.ok()) {
    if (opened.error == ERROR_SHARING_VIOLATION)
      return End(AttemptOutcome::kHeldOpen, opened.error);
    if (opened.error == ERROR_FILE_NOT_FOUND || opened.error == ERROR_PATH_NOT_FOUND) {
      return End(AttemptOutcome::kListingChanged, opened.error);
    }
    return End(AttemptOutcome::kBackupRefused, opened.error);
  }
  CallHandle hold(calls, opened.value);
  const WindowsResult<WindowsStatus> status = calls.StatusOf(hold.Get());
  if (!status.ok()) return End(AttemptOutcome::kReplaceFailed, status.error);
  if (status.value.kind != FileKind::kRegular || status.value.identity != scanned) {
    return End(AttemptOutcome::kListingChanged);
  }
  const DWORD kept = status.value.attributes & kKeptAttributes;

  // The copy, opened to flush it and to rename it through its handle. Under its name it must
  // be the file this run claimed and wrote: a run that took no claim may have put its own
  // there, and that one is never renamed over the listing.
  const WindowsResult<HANDLE> copy_opened = calls.Open(copy, GENERIC_WRITE | DELETE, kShareAll,
                                                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
  if (!copy_opened.ok()) return End(AttemptOutcome::kReplaceFailed, copy_opened.error);
  CallHandle copy_file(calls, copy_opened.value);
  const WindowsResult<WindowsStatus> at_name = calls.StatusOf(copy_file.Get());
  if (!at_name.ok()) return End(AttemptOutcome::kReplaceFailed, at_name.error);
  if (at_name.value.kind != FileKind::kRegular) {
    return End(AttemptOutcome::kReplaceFailed, ERROR_ACCESS_DENIED);
  }
  if (paths.copy_claim >= 0) {
    const WindowsResult<WindowsStatus> claimed = calls.StatusOf(LongToHandle(paths.copy_claim));
    if (!claimed.ok()) return End(AttemptOutcome::kReplaceFailed, claimed.error);
    if (!SameFile(at_name.value.identity, claimed.value.identity)) {
      return End(AttemptOutcome::kReplaceFailed, ERROR_SHARING_VIOLATION);
    }
  }
  (void)calls.Flush(copy_file.Get());
  if (const DWORD error = calls.SetAttributes(copy, kept & ~FILE_ATTRIBUTE_READONLY)) {
    return End(AttemptOutcome::kAttributesRefused, error);
  }
  // A read-only file cannot be replaced: writable for the step, read-only again after.
  const auto keep_attributes = [&](const std::wstring& path) {
    if (kept & FILE_ATTRIBUTE_READONLY) (void)calls.SetAttributes(path, kept);
  };

  // The backup first, so that the old listing is kept whatever the replacement does.
  (void)calls.SetAttributes(backup, 0);
  if (const DWORD error = calls.Delete(backup); error != 0 && error != ERROR_FILE_NOT_FOUND) {
    return End(AttemptOutcome::kBackupRefused, error);
  }
  const DWORD linked = calls.HardLink(backup, listing);
  if (linked == 0) {
    if (kept & FILE_ATTRIBUTE_READONLY) {
      (void)calls.SetAttributes(listing, kept & ~FILE_ATTRIBUTE_READONLY);
    }
    // Where the system can, the copy takes the listing's name while the hold lasts.
    if (calls.RenameOpenFile(copy_file.Get(), listing, HandleRename::kReplaceEvenIfOpen) == 0) {
      keep_attributes(backup);
      keep_attributes(listing);
      return End(AttemptOutcome::kReplaced);
    }
    // A rename over a file that this process holds open is refused, whatever its share mode.
    copy_file.Close();
    hold.Close();
    if (const DWORD error = calls.Move(copy, listing, RenameMode::kReplace)) {
      (void)calls.Delete(backup);
      keep_attributes(listing);
      return Refused(calls, AttemptOutcome::kReplaceFailed, error, listing, right);
    }
    if (!NameHolds(calls, listing, at_name.value.identity)) {
      // Another file came under the copy's name: the old listing goes back over it.
      (void)calls.Move(backup, listing, RenameMode::kReplace);
      keep_attributes(listing);
      return End(AttemptOutcome::kReplaceFailed, ERROR_SHARING_VIOLATION);
    }
  } else if (LinksRefused(linked)) {
    // No second names on this volume: the listing takes the backup's name until the copy
    // takes its own, through the hold where it can.
    if (calls.RenameOpenFile(hold.Get(), backup, HandleRename::kNoReplace) == 0) {
      if (kept & FILE_ATTRIBUTE_READONLY) {
        (void)calls.SetAttributes(backup, kept & ~FILE_ATTRIBUTE_READONLY);
      }
      copy_file.Close();
      DWORD error = calls.Move(copy, listing, RenameMode::kNoReplace);
      if (error == 0 && !NameHolds(calls, listing, at_name.value.identity)) {
        // Another file came under the copy's name: only its new name goes.
        (void)calls.Delete(listing);
        error = ERROR_SHARING_VIOLATION;
      }
      if (error != 0) {
        (void)calls.RenameOpenFile(hold.Get(), listing, HandleRename::kNoReplace);
        keep_attributes(listing);
        return End(AttemptOutcome::kReplaceFailed, error);
      }
      keep_attributes(backup);
      keep_attributes(listing);
      return End(AttemptOutcome::kReplaced);
    }
    copy_file.Close();
    hold.Close();
    if (const DWORD error = calls.Move(listing, backup, RenameMode::kNoReplace)) {
      return Refused(calls, AttemptOutcome::kBackupRefused, error, listing, right);
    }
    if (kept & FILE_ATTRIBUTE_READONLY) {
      (void)calls.SetAttributes(backup, kept & ~FILE_ATTRIBUTE_READONLY);
    }
    if (const DWORD error = calls.Move(copy, listing, RenameMode::kReplace)) {
      (void)calls.Move(backup, listing, RenameMode::kNoReplace);
      keep_attributes(listing);
      return Refused(calls, AttemptOutcome::kReplaceFailed, error, listing, right);
    }
    if (!NameHolds(calls, listing, at_name.value.identity)) {
      // Another file came under the copy's name: the old listing goes back over it.
      (void)calls.Move(backup, listing, RenameMode::kReplace);
      keep_attributes(listing);
      return End(AttemptOutcome::kReplaceFailed, ERROR_SHARING_VIOLATION);
    }
  } else {
    return End(AttemptOutcome::kBackupRefused, linked);
  }

  // The hold ended before the copy took the name: a node that opened the old listing in
  // between and wrote to it must find its write in the listing.
  if (WrittenSinceHeld(calls, backup, status.value.identity)) {
    if (PutBack(calls, listing, copy, backup)) {
      keep_attributes(listing);
      return End(AttemptOutcome::kListingChanged);
    }
    // A node has the new listing open already (a second race): the write goes on to it.
    CarryAppended(calls, backup, listing, status.value.identity);
  }
  keep_attributes(backup);
  keep_attributes(listing);
  return End(AttemptOutcome::kReplaced);
}

}  // namespace board
