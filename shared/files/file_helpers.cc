// SPDX-License-Identifier: MIT
#include "files/file_helpers.h"

#include <string>

#include "files/dos_errors.h"
#include "files/dos_names.h"
#include "files/host_path.h"

namespace board {

namespace {

// The platform's helper call frame, for as long as one helper call lasts.
class HelperCall {
 public:
  // Entering here and leaving in the destructor pairs the two calls on every early return of a
  // helper.
  explicit HelperCall(FileSystem& files) : files_(files) { files_.EnterHelperCall(); }
  ~HelperCall() { files_.LeaveHelperCall(); }
  // A copy would call LeaveHelperCall a second time for a single EnterHelperCall.
  HelperCall(const HelperCall&) = delete;
  HelperCall& operator=(const HelperCall&) = delete;

 private:
  FileSystem& files_;
};

}  // namespace

FileHelpers::FileHelpers(FileSystem& files) : files_(files) {}

// Returns -1 for true and 0 for false. Both error fields are cleared first, so a 0 with kNone
// means that the look worked and found no regular file.
int FileHelpers::FileExists(std::string_view name) {
  const HelperCall frame(files_);
  dos_error_ = DosTableCode::kNone;
  error_number_ = dos::kNone;
  if (!NameIsValid(name)) return 0;
  const size_t name_start = FileNameStart(name);
  // Only the last component counts as a pattern; a wildcard in the directory part goes to
  // ResolveDosName as it stands.
  if (!HasWildcard(name.substr(name_start))) return NamedFileExists(name);
  return MatchingFileExists(name, name_start);
}

int FileHelpers::NamedFileExists(std::string_view name) {
  const ResolvedName resolved = ResolveDosName(files_, name);
  // A missing directory is recorded as an error, whereas a name merely missing from an existing
  // directory returns 0 with kNone.
  if (resolved.status == NameStatus::kDirectoryMissing) Fail(dos::kPathNotFound);
  if (resolved.status != NameStatus::kFound) return 0;
  const SysResult<FileStatus> status = files_.StatusForKind(resolved.path, LinkHandling::kFollow);
  if (!status.ok()) {
    // A symbolic link that leads nowhere names no file.
    if (status.error != dos::kFileNotFound) Fail(status.error);
    return 0;
  }
  return status.value.kind == FileKind::kRegular ? -1 : 0;
}

// Lists the directory and stops at the first entry that matches the pattern and is a regular file,
// so the listing's order does not change the answer.
int FileHelpers::MatchingFileExists(std::string_view name, size_t name_start) {
  std::string directory = ".";
  if (name_start != 0) {
    const ResolvedName resolved = ResolveDosName(files_, DirectoryOf(name));
    if (resolved.status != NameStatus::kFound) {
      Fail(dos::kPathNotFound);
      return 0;
    }
    directory = resolved.path;
  }
  const SysResult<std::vector<std::string>> listing = files_.ListDirectory(directory);
  if (!listing.ok()) {
    // What could not be found here is the directory itself, so the error becomes path not found.
    Fail(listing.error == dos::kFileNotFound ? dos::kPathNotFound : listing.error);
    return 0;
  }
  std::string_view pattern = name.substr(name_start);
  // A final "." asks for names without an extension.
  const bool without_extension = pattern.size() >= 2 && pattern.back() == '.';
  // The dot has to go before matching: "DIR*." becomes "DIR*", which would also match "DIR15.BAK",
  // so entries with a dot are skipped in the loop.
  if (without_extension) pattern.remove_suffix(1);
  for (const std::string& entry : listing.value) {
    if (!MatchesDosPattern(pattern, entry)) continue;
    if (without_extension && entry.find('.') != std::string::npos) continue;
    const SysResult<FileStatus> status =
        files_.StatusForKind(JoinPath(directory, entry), LinkHandling::kFollow);
    // An entry whose status cannot be read is passed over without recording an error, and the
    // search goes on.
    if (status.ok() && status.value.kind == FileKind::kRegular) return -1;
  }
  return 0;
}

void FileHelpers::DeleteFile(std::string_view name) {
  const HelperCall frame(files_);
  dos_error_ = DosTableCode::kNone;
  error_number_ = dos::kNone;
  if (!NameIsValid(name)) return;
  const ResolvedName resolved = ResolveDosName(files_, name);
  if (resolved.status != NameStatus::kFound) {
    // kNew means that only the file is missing; the other status left is a missing directory.
    Fail(resolved.status == NameStatus::kNew ? dos::kFileNotFound : dos::kPathNotFound);
    return;
  }
  if (const DosErrorNumber error = files_.Unlink(resolved.path); error != dos::kNone) {
    Fail(error);
  }
}

void FileHelpers::RenameFile(std::string_view old_name, std::string_view new_name) {
  const HelperCall frame(files_);
  dos_error_ = DosTableCode::kNone;
  error_number_ = dos::kNone;
  // Both names are checked before anything is looked up, so a bad new name leaves the old file
  // untouched.
  if (!NameIsValid(old_name) || !NameIsValid(new_name)) return;
  if (const DosErrorNumber error = RenameDosName(files_, old_name, new_name); error != dos::kNone) {
    Fail(error);
  }
}

// Records kBadName itself, so callers simply return. It has to run after they clear the error
// fields, or the refusal would be wiped out.
bool FileHelpers::NameIsValid(std::string_view name) {
  if (name.empty() || name.size() > MaxPathLength() || name.find('\0') != std::string_view::npos) {
    Fail(dos::kBadName);
    return false;
  }
  return true;
}

// Sets both fields together so that they describe the same error: kAccessDenied is kept as number
// 5 and table code 75.
void FileHelpers::Fail(DosErrorNumber dos_error_number) {
  error_number_ = dos_error_number;
  dos_error_ = DosErrorTableEntry(dos_error_number);
}

// Not found, for the file or its path, is an answer rather than a failed look; other errors,
// kBadName among them, leave the question open.
bool FileHelpers::LookFailed() const {
  return error_number_ != dos::kNone && error_number_ != dos::kFileNotFound &&
         error_number_ != dos::kPathNotFound;
}

}  // namespace board
