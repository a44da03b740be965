// SPDX-License-Identifier: MIT
#include "dos_file_system.h"

#include <algorithm>

#include "critical_error.h"
#include "dos_replacement.h"
#include "far_memory.h"
#include "files/dos_errors.h"
#include "files/dos_names.h"
#include "files/host_path.h"

namespace board::dos {

namespace {

// The find-first mask of every file (read-only, hidden, system, archive) and directory.
constexpr uint16_t kEntryMask = 0x37;
constexpr uint8_t kDirectoryAttribute = 0x10;
// The open-mode byte's access codes and the attribute of a plain created file.
constexpr uint8_t kReadAccess = 0;
constexpr uint8_t kWriteAccess = 1;
constexpr uint8_t kReadWriteAccess = 2;
constexpr uint16_t kArchiveAttribute = 0x20;
// DOS reads and writes at most this much in one call.
constexpr size_t kLargestTransfer = 0xFFF0;

// True when the path's file name is one DOS would cut to fit, so that it reaches another
// file: such a name finds no file and is not made.
bool CutByDos(const std::string& path) {
  const std::string_view name = std::string_view(path).substr(FileNameStart(path));
  return !name.empty() && !FitsDosName(name);
}

uint8_t AccessCode(Access access) {
  switch (access) {
    case Access::kRead:
      return kReadAccess;
    case Access::kWrite:
      return kWriteAccess;
    case Access::kReadWrite:
      break;
  }
  return kReadWriteAccess;
}

// The name DOS makes of a path, for telling two spellings of one file apart.
std::string FullNameOf(const std::string& path) {
  char full[128];
  if (FullName(path.c_str(), full) != kNone) return path;
  return std::string(full);
}

bool NamesRootOrCurrent(std::string_view path) {
  if (path == "." || path == "\\" || path == "/") return true;
  if (path.size() >= 2 && path[1] == ':') {
    path.remove_prefix(2);
    return path.empty() || path == "\\" || path == "/" || path == ".";
  }
  return false;
}

FileIdentity IdentityOf(const std::string& path, const FindBuffer& found) {
  FileIdentity identity;
  // The drive letter stands for the volume; DOS has no file index.
  identity.volume = path.size() >= 2 && path[1] == ':' ? static_cast<uint8_t>(path[0] & 0xDF) : 0;
  identity.size = found.size;
  identity.modified_ns = int64_t{found.date} << 16 | found.time;
  return identity;
}

}  // namespace

DosErrorNumber CriticalErrorNumber(uint8_t code, uint16_t extended_error) {
  const DosErrorNumber extended{extended_error};
  if (extended == kSharingViolation) return DosErrorNumber{31};
  if (extended == kLockViolation) return DosErrorNumber{30};
  // DOS numbers a device fault 19 + its code; 19 and 20 are the layer's own numbers.
  if (code >= 2 && code <= 10) return DosErrorNumber{static_cast<uint16_t>(19 + code)};
  return kDriveNotReady;
}

DosFileSystem::DosFileSystem() : version_(ReadDosVersion()) {}

SysResult<int> DosFileSystem::Open(const std::string& path, Access access, Sharing sharing,
                                   Creation creation) {
  if (CutByDos(path)) {
    return {-1, creation == Creation::kExistingOnly ? kFileNotFound : kNotDosName};
  }
  if (creation == Creation::kCreateNew) {
    // DOS 2 has no create-new call: a look first, then a plain create (one program runs).
    if (version_.major < 3 && GetAttributes(path.c_str()).error == kNone) {
      return {-1, kFileExists};
    }
    const DosAnswer created = version_.major < 3 ? CreateHandle(path.c_str(), kArchiveAttribute)
                                                 : CreateNewHandle(path.c_str(), kArchiveAttribute);
    if (created.error != kNone) return {-1, created.error};
    return {created.value, kNone};
  }
  // DOS 2 knows no sharing field, and runs one program at a time, so that no other holds the
  // file: the open goes without the request.
  const Sharing asked = version_.major < 3 ? Sharing::kCompatibility : sharing;
  const auto mode = static_cast<uint8_t>(static_cast<uint8_t>(asked) << 4 | AccessCode(access));
  DosAnswer opened = OpenHandle(path.c_str(), mode);
  if (opened.error == kNone && creation == Creation::kEmptyExisting) {
    // A write of no bytes cuts the file at the position: at its start, it empties it.
    const DosAnswer emptied = WriteHandle(opened.value, &mode, 0);
    if (emptied.error != kNone) {
      (void)CloseHandle(opened.value);
      return {-1, emptied.error};
    }
  }
  if (opened.error == kFileNotFound && creation == Creation::kCreateIfMissing) {
    const DosAnswer created = CreateHandle(path.c_str(), kArchiveAttribute);
    if (created.error != kNone) return {-1, created.error};
    (void)CloseHandle(created.value);
    opened = OpenHandle(path.c_str(), mode);
  }
  if (opened.error != kNone) return {-1, opened.error};
  return {opened.value, kNone};
}

SysResult<size_t> DosFileSystem::Read(int handle, void* buffer, size_t size) {
  const auto count = static_cast<uint16_t>(std::min(size, kLargestTransfer));
  const DosAnswer read = ReadHandle(static_cast<uint16_t>(handle), buffer, count);
  return {read.value, read.error};
}

SysResult<size_t> DosFileSystem::Write(int handle, const void* buffer, size_t size) {
  // A write of 0 bytes would cut the file at its position.
  if (size == 0) return {0, kNone};
  const auto count = static_cast<uint16_t>(std::min(size, kLargestTransfer));
  const DosAnswer written = WriteHandle(static_cast<uint16_t>(handle), buffer, count);
  return {written.value, written.error};
}

SysResult<int64_t> DosFileSystem::Seek(int handle, int64_t offset, SeekFrom from) {
  const SeekOrigin origin = from == SeekFrom::kStart     ? SeekOrigin::kStart
                            : from == SeekFrom::kCurrent ? SeekOrigin::kCurrent
                                                         : SeekOrigin::kEnd;
  const SeekAnswer moved =
      SeekHandle(static_cast<uint16_t>(handle), origin, static_cast<int32_t>(offset));
  return {int64_t{moved.position}, moved.error};
}

DosErrorNumber DosFileSystem::Close(int handle) {
  return CloseHandle(static_cast<uint16_t>(handle));
}

DosErrorNumber DosFileSystem::Sync(int handle) {
  if (version_.major < 3 || (version_.major == 3 && version_.minor < 30)) return kNone;
  return CommitHandle(static_cast<uint16_t>(handle));
}

SysResult<FileStatus> DosFileSystem::StatusOf(int handle) {
  // DOS opens no directories, so an open handle is a file: its size and time from the handle.
  const auto dos_handle = static_cast<uint16_t>(handle);
  const SeekAnswer here = SeekHandle(dos_handle, SeekOrigin::kCurrent, 0);
  if (here.error != kNone) return {{}, here.error};
  const SeekAnswer end = SeekHandle(dos_handle, SeekOrigin::kEnd, 0);
  (void)SeekHandle(dos_handle, SeekOrigin::kStart, static_cast<int32_t>(here.position));
  const FileTimeAnswer time = ReadFileTime(dos_handle);
  FileStatus status;
  status.kind = FileKind::kRegular;
  status.identity.size = end.position;
  status.identity.modified_ns = time.date_and_time;
  return {status, end.error != kNone ? end.error : time.error};
}

SysResult<FileStatus> DosFileSystem::Status(const std::string& path, LinkHandling /*links*/) {
  // Find-first finds no entry for a root or the current directory: they are there.
  if (NamesRootOrCurrent(path)) return {{FileKind::kDirectory, {}}, kNone};
  if (CutByDos(path)) return {{}, kFileNotFound};
  DosErrorNumber error = Find(path, kEntryMask);
  // A name missing because a replacement stopped half-way is put back before it is judged.
  if ((error == kFileNotFound || error == kNoMoreFiles) &&
      FinishReplacementsOf(DosReplacementCalls(), path)) {
    error = Find(path, kEntryMask);
  }
  if (error == kNoMoreFiles) error = kFileNotFound;
  if (error != kNone) return {{}, error};
  FileStatus status;
  status.kind =
      (find_.attributes & kDirectoryAttribute) != 0 ? FileKind::kDirectory : FileKind::kRegular;
  status.identity = IdentityOf(path, find_);
  return {status, kNone};
}

DosErrorNumber DosFileSystem::Unlink(const std::string& path) {
  if (CutByDos(path)) return kFileNotFound;
  return Checked(DeleteName(path.c_str()));
}

DosErrorNumber DosFileSystem::Rename(const std::string& from, const std::string& to,
                                     RenameMode mode) {
  if (CutByDos(from)) return kFileNotFound;
  if (CutByDos(to)) return kNotDosName;
  DosErrorNumber error = Checked(RenameName(from.c_str(), to.c_str()));
  // DOS answers "access denied" both for a target that exists and for a refusal.
  if (error == kAccessDenied && GetAttributes(to.c_str()).error == kNone) {
    if (mode == RenameMode::kNoReplace) return kRenameTarget;
    if (const DosErrorNumber refused = Checked(DeleteName(to.c_str())); refused != kNone) {
      return refused;
    }
    error = Checked(RenameName(from.c_str(), to.c_str()));
  }
  return error;
}

SysResult<std::vector<std::string>> DosFileSystem::ListDirectory(const std::string& path) {
  std::vector<std::string> names;
  DosErrorNumber error = Find(JoinPath(path, "*.*"), kEntryMask);
  while (error == kNone) {
    const std::string_view name(find_.name);
    if (name != "." && name != "..") names.emplace_back(name);
    error = Checked(FindNext());
  }
  if (error != kNoMoreFiles && error != kFileNotFound) return {{}, error};
  return {std::move(names), kNone};
}

SysResult<std::vector<std::string>> DosFileSystem::ExpandWildcards(const std::string& name) {
  const size_t name_start = FileNameStart(name);
  if (!HasWildcard(std::string_view(name).substr(name_start))) return {{name}, kNone};
  std::vector<std::string> names;
  DosErrorNumber error = Find(name, kEntryMask);
  while (error == kNone) {
    if ((find_.attributes & kDirectoryAttribute) == 0) {
      names.push_back(name.substr(0, name_start) + find_.name);
    }
    error = Checked(FindNext());
  }
  if (error != kNoMoreFiles && error != kFileNotFound) return {{}, error};
  return {std::move(names), kNone};
}

SysResult<std::string> DosFileSystem::RealPath(const std::string& path) {
  char full[128];
  if (const DosErrorNumber error = FullName(path.c_str(), full); error != kNone) {
    return {{}, error};
  }
  return {std::string(full), kNone};
}

TemporaryResult DosReplacer::ReplaceByTemporary(const std::string& temporary,
                                                const std::string& target) {
  CloseClaimOn(temporary);
  return ReplaceFileByTemporary(DosReplacementCalls(), temporary, target);
}

AttemptResult DosReplacer::AttemptReplacement(const ReplacementPaths& paths,
                                              const FileIdentity& scanned) {
  CloseClaimOn(paths.copy);
  return dos::AttemptReplacement(DosReplacementCalls(), paths, scanned);
}

SysResult<int> DosReplacer::ClaimFile(const std::string& path, LockWait wait) {
  if (CutByDos(path)) return {-1, kNotDosName};
  while (true) {
    const DosAnswer opened = OpenHandle(path.c_str(), kReadAccess);
    if (opened.error == kFileNotFound) {
      const SysResult<int> created = RealFileSystem().Open(
          path, Access::kWrite, Sharing::kCompatibility, Creation::kCreateNew);
      if (!created.ok() && created.error != kFileExists) return {-1, created.error};
      if (created.ok()) (void)CloseHandle(static_cast<uint16_t>(created.value));
      continue;
    }
    if (opened.error != kNone) return {-1, opened.error};
    const DosErrorNumber locked = LockRegion(opened.value, 0, 1);
    if (locked == kNone || locked == kInvalidFunction) {
      claims_.push_back({opened.value, FullNameOf(path)});
      return {opened.value, kNone};
    }
    (void)CloseHandle(opened.value);
    if (locked != kLockViolation && locked != kSharingViolation) return {-1, locked};
    if (wait == LockWait::kNoWait) return {-1, kSharingViolation};
    // Another node holds it: wait a tick and try again.
    IdleUntilInterrupt();
  }
}

void DosReplacer::ReleaseClaim(int lock) {
  for (auto claim = claims_.begin(); claim != claims_.end(); ++claim) {
    if (claim->handle != lock) continue;
    (void)CloseHandle(static_cast<uint16_t>(lock));
    claims_.erase(claim);
    return;
  }
}

void DosReplacer::CloseClaimOn(const std::string& path) {
  const std::string full_name = FullNameOf(path);
  for (auto claim = claims_.begin(); claim != claims_.end(); ++claim) {
    if (claim->full_name != full_name) continue;
    (void)CloseHandle(static_cast<uint16_t>(claim->handle));
    claims_.erase(claim);
    return;
  }
}

void DosFileSystem::EnterHelperCall() {
  if (!helper_frame_) helper_frame_.emplace();
}

void DosFileSystem::LeaveHelperCall() { helper_frame_.reset(); }

DosErrorNumber DosFileSystem::Find(const std::string& path, uint16_t mask) {
  SetTransferArea(&find_);
  return Checked(FindFirst(path.c_str(), mask));
}

DosErrorNumber DosFileSystem::Checked(DosErrorNumber error) {
  CriticalError critical{};
  if (helper_frame_ && helper_frame_->TakeError(critical)) {
    return CriticalErrorNumber(critical.code, critical.extended_error);
  }
  return error;
}

}  // namespace board::dos

namespace board {

namespace {

dos::DosFileSystem& RealDosFileSystem() {
  static dos::DosFileSystem files;
  return files;
}

}  // namespace

FileSystem& RealFileSystem() { return RealDosFileSystem(); }

Replacer& RealReplacer() {
  // Made once and kept to the end: DOS closes the claims' handles as the program ends.
  static dos::DosReplacer& replacer = *new dos::DosReplacer;
  return replacer;
}

// The longest name DOS takes: a drive, a path of 64 bytes from the root.
size_t MaxPathLength() { return 64; }

}  // namespace board
