// SPDX-License-Identifier: MIT
#include "windows_file_system.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "dos_errors.h"
#include "host_path.h"
#include "windows_errors.h"
#include "windows_text.h"

namespace board {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The attributes a file passes on to the file that takes its place.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
// FILETIME counts 100 ns from 1601; the layer's times count from 1970.
constexpr int64_t kTicksFrom1601To1970 = 116444736000000000;

// The seam's handles are ints; kernel handles keep their meaning in 32 bits.
int HandleNumber(HANDLE handle) { return static_cast<int>(HandleToLong(handle)); }
HANDLE HandleOf(int number) { return LongToHandle(number); }

uint16_t LastError() { return DosErrorFromWin32(GetLastError()); }

// A path with a NUL byte would silently name a shorter path at the call.
bool HoldsNul(const std::string& path) { return path.find('\0') != std::string::npos; }

// A handle that is closed when it goes.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { Close(); }

  [[nodiscard]] bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  [[nodiscard]] HANDLE Get() const { return handle_; }
  void Close() {
    if (Valid()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }
  // Gives the handle up to the caller, who closes it.
  [[nodiscard]] HANDLE Release() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }

 private:
  HANDLE handle_;
};

// Opens a path for its status only, which no other opener's share mode refuses.
HANDLE OpenForStatus(const std::wstring& path, LinkHandling links) {
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
  if (links == LinkHandling::kNoFollow) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  return CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
}

SysResult<FileStatus> StatusOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information)) return {{}, LastError()};
  FileStatus status;
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    status.kind = FileKind::kOther;
  } else if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    status.kind = FileKind::kSymlink;
  } else if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    status.kind = FileKind::kDirectory;
  } else {
    status.kind = FileKind::kRegular;
  }
  const auto join = [](DWORD high, DWORD low) {
    return (static_cast<uint64_t>(high) << 32) | static_cast<uint64_t>(low);
  };
  status.identity.volume = information.dwVolumeSerialNumber;
  status.identity.file_index = join(information.nFileIndexHigh, information.nFileIndexLow);
  status.identity.size =
      static_cast<int64_t>(join(information.nFileSizeHigh, information.nFileSizeLow));
  const int64_t ticks = static_cast<int64_t>(
      join(information.ftLastWriteTime.dwHighDateTime, information.ftLastWriteTime.dwLowDateTime));
  status.identity.modified_ns = (ticks - kTicksFrom1601To1970) * 100;
  return {status, 0};
}

DWORD ShareModeOf(Sharing sharing) {
  switch (sharing) {
    case Sharing::kDenyAll:
      return 0;
    case Sharing::kDenyWrite:
      return FILE_SHARE_READ;
    case Sharing::kDenyRead:
      return FILE_SHARE_WRITE;
    case Sharing::kCompatibility:
    case Sharing::kDenyNone:
      break;
  }
  // As NTVDM opens for compatibility mode: others may read and write.
  return FILE_SHARE_READ | FILE_SHARE_WRITE;
}

DWORD DesiredAccessOf(Access access) {
  switch (access) {
    case Access::kRead:
      return GENERIC_READ;
    case Access::kWrite:
      return GENERIC_WRITE;
    case Access::kReadWrite:
      break;
  }
  return GENERIC_READ | GENERIC_WRITE;
}

DWORD DispositionOf(Creation creation) {
  switch (creation) {
    case Creation::kExistingOnly:
      return OPEN_EXISTING;
    case Creation::kCreateIfMissing:
      return OPEN_ALWAYS;
    case Creation::kEmptyExisting:
      // Emptied once it is known to be no link (see Open).
      return OPEN_EXISTING;
    case Creation::kCreateNew:
      break;
  }
  return CREATE_NEW;
}

bool Move(const std::wstring& from, const std::wstring& to, RenameMode mode) {
  DWORD flags = MOVEFILE_WRITE_THROUGH;
  if (mode == RenameMode::kReplace) flags |= MOVEFILE_REPLACE_EXISTING;
  return MoveFileExW(from.c_str(), to.c_str(), flags) != 0;
}

// Writes a file's data to the disk through a handle of its own (a read handle cannot flush);
// best effort, as the caller flushed through its own handle before.
void FlushFile(const std::wstring& path) {
  const OwnedHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.Valid()) FlushFileBuffers(file.Get());
}

// Sets attributes, where none means normal.
bool SetAttributes(const std::wstring& path, DWORD attributes) {
  return SetFileAttributesW(path.c_str(), attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes) !=
         0;
}

// Whether another opener holds the file: it refuses an open that lets others only delete.
bool HeldByAnotherOpener(const std::wstring& path) {
  const OwnedHandle probe(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return !probe.Valid() && GetLastError() == ERROR_SHARING_VIOLATION;
}

// Errors of CreateHardLinkW that mean the volume makes no second names (FAT).
bool LinksRefused(DWORD error) {
  return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED;
}

// How the old listing keeps the backup's name.
enum class Backup { kLinked, kRenamed };

// A failed step's outcome: an opener that came in meanwhile makes it a held listing.
ReplaceResult Refused(SwapOutcome outcome, DWORD error, const std::wstring& listing) {
  if ((error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) &&
      HeldByAnotherOpener(listing)) {
    return {SwapOutcome::kHeldOpen, DosErrorFromWin32(error)};
  }
  return {outcome, DosErrorFromWin32(error)};
}

// The full path of an open file through any links: GetFinalPathNameByHandleW where the
// system has it (Vista on), looked up so that the program still starts on XP.
std::wstring FinalPathOf(HANDLE handle) {
  using FinalPathCall = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  const auto call = kernel == nullptr ? nullptr
                                      : reinterpret_cast<FinalPathCall>(reinterpret_cast<void*>(
                                            GetProcAddress(kernel, "GetFinalPathNameByHandleW")));
  if (call == nullptr) return {};
  std::wstring path(MAX_PATH, L'\0');
  DWORD length = call(handle, path.data(), static_cast<DWORD>(path.size()), 0);
  if (length >= path.size()) {
    path.resize(length + 1);
    length = call(handle, path.data(), static_cast<DWORD>(path.size()), 0);
  }
  if (length == 0 || length >= path.size()) return {};
  path.resize(length);
  // The call answers in the \\?\ form, which not every program takes.
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

std::wstring FullPathOf(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  DWORD length =
      GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length >= full.size()) {
    full.resize(length + 1);
    length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  if (length == 0 || length >= full.size()) return {};
  full.resize(length);
  return full;
}

}  // namespace

SysResult<int> WindowsFileSystem::Open(const std::string& path, Access access, Sharing sharing,
                                       Creation creation) {
  if (HoldsNul(path)) return {-1, dos::kInvalidFunction};
  const bool emptying = creation == Creation::kEmptyExisting;
  const HANDLE handle =
      CreateFileW(WideFromBytes(path).c_str(), DesiredAccessOf(access), ShareModeOf(sharing),
                  nullptr, DispositionOf(creation),
                  FILE_ATTRIBUTE_NORMAL | (emptying ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {-1, LastError()};
  if (emptying) {
    // Never through a link: the file the link names would lose its contents.
    BY_HANDLE_FILE_INFORMATION information{};
    const bool link = GetFileInformationByHandle(handle, &information) &&
                      (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    if (link || !SetEndOfFile(handle)) {
      const uint16_t error = link ? dos::kAccessDenied : LastError();
      CloseHandle(handle);
      return {-1, error};
    }
  }
  if (GetFileType(handle) != FILE_TYPE_DISK && GetFileType(handle) != FILE_TYPE_CHAR) {
    // A pipe is no file to read a listing from or write one to.
    CloseHandle(handle);
    return {-1, dos::kAccessDenied};
  }
  return {HandleNumber(handle), 0};
}

SysResult<size_t> WindowsFileSystem::Read(int handle, void* buffer, size_t size) {
  const DWORD wanted = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
  DWORD read = 0;
  if (!ReadFile(HandleOf(handle), buffer, wanted, &read, nullptr)) {
    const DWORD error = GetLastError();
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return {0, 0};
    return {0, DosErrorFromWin32(error)};
  }
  return {read, 0};
}

SysResult<size_t> WindowsFileSystem::Write(int handle, const void* buffer, size_t size) {
  const DWORD wanted = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
  DWORD written = 0;
  if (!WriteFile(HandleOf(handle), buffer, wanted, &written, nullptr)) {
    return {written, DosWriteErrorFromWin32(GetLastError())};
  }
  return {written, 0};
}

SysResult<int64_t> WindowsFileSystem::Seek(int handle, int64_t offset, SeekFrom from) {
  DWORD method = FILE_BEGIN;
  if (from == SeekFrom::kCurrent) method = FILE_CURRENT;
  if (from == SeekFrom::kEnd) method = FILE_END;
  LARGE_INTEGER distance{};
  distance.QuadPart = offset;
  LARGE_INTEGER position{};
  if (!SetFilePointerEx(HandleOf(handle), distance, &position, method)) return {-1, LastError()};
  return {position.QuadPart, 0};
}

uint16_t WindowsFileSystem::Close(int handle) {
  return CloseHandle(HandleOf(handle)) ? 0 : LastError();
}

uint16_t WindowsFileSystem::Sync(int handle) {
  return FlushFileBuffers(HandleOf(handle)) ? 0 : LastError();
}

SysResult<FileStatus> WindowsFileSystem::StatusOf(int handle) {
  return StatusOfHandle(HandleOf(handle));
}

SysResult<FileStatus> WindowsFileSystem::Status(const std::string& path, LinkHandling links) {
  if (HoldsNul(path)) return {{}, dos::kInvalidFunction};
  const OwnedHandle file(OpenForStatus(WideFromBytes(path), links));
  if (!file.Valid()) return {{}, LastError()};
  return StatusOfHandle(file.Get());
}

uint16_t WindowsFileSystem::Unlink(const std::string& path) {
  if (HoldsNul(path)) return dos::kInvalidFunction;
  return DeleteFileW(WideFromBytes(path).c_str()) ? 0 : LastError();
}

uint16_t WindowsFileSystem::Rename(const std::string& from, const std::string& to,
                                   RenameMode mode) {
  if (HoldsNul(from) || HoldsNul(to)) return dos::kInvalidFunction;
  if (Move(WideFromBytes(from), WideFromBytes(to), mode)) return 0;
  const DWORD error = GetLastError();
  if (mode == RenameMode::kNoReplace &&
      (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)) {
    return dos::kRenameTarget;
  }
  return DosErrorFromWin32(error);
}

SysResult<std::vector<std::string>> WindowsFileSystem::ListDirectory(const std::string& path) {
  if (HoldsNul(path)) return {{}, dos::kInvalidFunction};
  const std::wstring pattern = WideFromBytes(JoinPath(path.empty() ? "." : path, "*"));
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  std::vector<std::string> names;
  if (search == INVALID_HANDLE_VALUE) {
    // An empty root has not even "." to find.
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return {std::move(names), 0};
    return {{}, LastError()};
  }
  do {
    const std::wstring_view name(found.cFileName);
    if (name != L"." && name != L"..") names.push_back(BytesFromWide(name));
  } while (FindNextFileW(search, &found));
  const DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) return {{}, DosErrorFromWin32(error)};
  return {std::move(names), 0};
}

SysResult<std::string> WindowsFileSystem::RealPath(const std::string& path) {
  if (HoldsNul(path)) return {{}, dos::kInvalidFunction};
  const std::wstring wide = WideFromBytes(path);
  const OwnedHandle file(OpenForStatus(wide, LinkHandling::kFollow));
  if (!file.Valid()) return {{}, LastError()};
  std::wstring real = FinalPathOf(file.Get());
  if (real.empty()) real = FullPathOf(wide);
  if (real.empty()) return {{}, LastError()};
  return {BytesFromWide(real), 0};
}

TemporaryResult WindowsFileSystem::ReplaceByTemporary(const std::string& temporary,
                                                      const std::string& target) {
  const std::wstring from = WideFromBytes(temporary);
  const std::wstring to = WideFromBytes(target);
  // A target that is gone has no attributes to pass on: the temporary takes its name as it is.
  const DWORD attributes = GetFileAttributesW(to.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES && GetLastError() != ERROR_FILE_NOT_FOUND) {
    return {TemporaryEnd::kAttributesRefused, LastError()};
  }
  const DWORD kept = attributes == INVALID_FILE_ATTRIBUTES ? 0 : attributes & kKeptAttributes;
  FlushFile(from);
  if (!SetAttributes(from, kept & ~FILE_ATTRIBUTE_READONLY)) {
    return {TemporaryEnd::kAttributesRefused, LastError()};
  }
  // A read-only file cannot be replaced: it is writable for the step, and the new file
  // read-only after.
  if ((kept & FILE_ATTRIBUTE_READONLY) &&
      !SetAttributes(to, attributes & ~FILE_ATTRIBUTE_READONLY)) {
    return {TemporaryEnd::kAttributesRefused, LastError()};
  }
  if (!Move(from, to, RenameMode::kReplace)) {
    const uint16_t error = LastError();
    if (kept & FILE_ATTRIBUTE_READONLY) SetAttributes(to, attributes);
    return {TemporaryEnd::kRenameRefused, error};
  }
  if (kept & FILE_ATTRIBUTE_READONLY) SetAttributes(to, kept);
  return {};
}

ReplaceResult WindowsFileSystem::ReplaceListing(const SwapPaths& paths,
                                                const FileIdentity& scanned) {
  const std::wstring listing = WideFromBytes(paths.listing);
  const std::wstring copy = WideFromBytes(paths.copy);
  const std::wstring backup = WideFromBytes(paths.backup);

  // Open letting others only delete: any other opener of the listing refuses it.
  OwnedHandle probe(CreateFileW(listing.c_str(), GENERIC_READ, FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!probe.Valid()) {
    const DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION) return {SwapOutcome::kHeldOpen, LastError()};
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return {SwapOutcome::kListingChanged, DosErrorFromWin32(error)};
    }
    return {SwapOutcome::kBackupRefused, DosErrorFromWin32(error)};
  }
  const SysResult<FileStatus> status = StatusOfHandle(probe.Get());
  if (!status.ok()) return {SwapOutcome::kReplaceFailed, status.error};
  if (status.value.kind != FileKind::kRegular || status.value.identity != scanned) {
    return {SwapOutcome::kListingChanged, 0};
  }
  const DWORD attributes = GetFileAttributesW(listing.c_str());
  const DWORD kept = attributes == INVALID_FILE_ATTRIBUTES ? 0 : attributes & kKeptAttributes;
  // A rename over a file that this process holds open is refused, whatever its share mode.
  probe.Close();

  // The copy under its name must be the file this run claimed and wrote: a run that took no
  // claim may have put its own there, and that one is never renamed over the listing.
  if (paths.copy_claim >= 0) {
    const SysResult<FileStatus> claimed = StatusOfHandle(HandleOf(paths.copy_claim));
    if (!claimed.ok()) return {SwapOutcome::kReplaceFailed, claimed.error};
    const OwnedHandle named(OpenForStatus(copy, LinkHandling::kNoFollow));
    if (!named.Valid()) return {SwapOutcome::kReplaceFailed, LastError()};
    const SysResult<FileStatus> at_name = StatusOfHandle(named.Get());
    if (!at_name.ok()) return {SwapOutcome::kReplaceFailed, at_name.error};
    if (at_name.value.identity.volume != claimed.value.identity.volume ||
        at_name.value.identity.file_index != claimed.value.identity.file_index) {
      return {SwapOutcome::kReplaceFailed, dos::kSharingViolation};
    }
  }
  FlushFile(copy);
  if (!SetAttributes(copy, kept & ~FILE_ATTRIBUTE_READONLY)) {
    return {SwapOutcome::kReplaceFailed, LastError()};
  }

  // The backup first, so that the old listing is kept whatever the swap does.
  SetAttributes(backup, 0);
  if (!DeleteFileW(backup.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
    return {SwapOutcome::kBackupRefused, LastError()};
  }
  Backup made = Backup::kLinked;
  if (!CreateHardLinkW(backup.c_str(), listing.c_str(), nullptr)) {
    const DWORD error = GetLastError();
    if (!LinksRefused(error)) return {SwapOutcome::kBackupRefused, DosErrorFromWin32(error)};
    // No second names on this volume: the listing takes the backup's name until the copy
    // takes its own.
    if (!Move(listing, backup, RenameMode::kNoReplace)) {
      return Refused(SwapOutcome::kBackupRefused, GetLastError(), listing);
    }
    made = Backup::kRenamed;
  }
  const std::wstring& old_listing = made == Backup::kLinked ? listing : backup;
  if (kept & FILE_ATTRIBUTE_READONLY) SetAttributes(old_listing, kept & ~FILE_ATTRIBUTE_READONLY);

  if (!Move(copy, listing, RenameMode::kReplace)) {
    const DWORD error = GetLastError();
    if (made == Backup::kLinked) {
      DeleteFileW(backup.c_str());
    } else {
      Move(backup, listing, RenameMode::kNoReplace);
    }
    if (kept & FILE_ATTRIBUTE_READONLY) SetAttributes(listing, kept);
    return Refused(SwapOutcome::kReplaceFailed, error, listing);
  }
  if (kept & FILE_ATTRIBUTE_READONLY) {
    SetAttributes(backup, kept);
    SetAttributes(listing, kept);
  }
  return {SwapOutcome::kReplaced, 0};
}

SysResult<int> WindowsFileSystem::ClaimFile(const std::string& path, LockWait wait) {
  if (HoldsNul(path)) return {-1, dos::kInvalidFunction};
  const std::wstring name = WideFromBytes(path);
  // Rounds in which the name held another claim's file, was being removed, or was a link.
  constexpr int kRounds = 500;
  for (int round = 0; round < kRounds; ++round) {
    // Shared for reading, writing and deleting, so that this run's channel writes the file
    // and its swap renames it: the lock, not the share mode, keeps other runs out.
    const HANDLE file =
        CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      // A file whose removal is pending refuses opens for a moment.
      if (error == ERROR_ACCESS_DENIED &&
          GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES &&
          !(GetFileAttributesW(name.c_str()) & FILE_ATTRIBUTE_DIRECTORY)) {
        Sleep(10);
        continue;
      }
      return {-1, DosErrorFromWin32(error)};
    }
    OwnedHandle claim(file);
    BY_HANDLE_FILE_INFORMATION held{};
    if (!GetFileInformationByHandle(claim.Get(), &held)) return {-1, LastError()};
    if ((held.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || held.nNumberOfLinks > 1) {
      // A link, or a second name of another file: writing it would reach that file. The name
      // goes and the claim is made on a new file.
      claim.Close();
      if (!DeleteFileW(name.c_str())) return {-1, LastError()};
      continue;
    }
    // Locks are mandatory on Windows: a byte far past any data, so that reads and writes of
    // the file itself, through other handles, are never refused.
    OVERLAPPED beyond_data{};
    beyond_data.OffsetHigh = 0x7FFFFFFF;
    DWORD flags = LOCKFILE_EXCLUSIVE_LOCK;
    if (wait == LockWait::kNoWait) flags |= LOCKFILE_FAIL_IMMEDIATELY;
    if (!LockFileEx(claim.Get(), flags, 0, 1, 0, &beyond_data)) {
      const DWORD error = GetLastError();
      if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
        return {-1, dos::kSharingViolation};
      }
      return {-1, DosErrorFromWin32(error)};
    }
    // The lock is on the file the name held at the open; the holder before us may have
    // renamed or removed that file since. Only the file under the name is the claim.
    const SysResult<FileStatus> named = [&] {
      const OwnedHandle probe(OpenForStatus(name, LinkHandling::kNoFollow));
      if (!probe.Valid()) return SysResult<FileStatus>{{}, LastError()};
      return StatusOfHandle(probe.Get());
    }();
    const SysResult<FileStatus> mine = StatusOfHandle(claim.Get());
    if (!mine.ok()) return {-1, mine.error};
    if (!named.ok() || named.value.identity.volume != mine.value.identity.volume ||
        named.value.identity.file_index != mine.value.identity.file_index) {
      continue;
    }
    return {HandleNumber(claim.Release()), 0};
  }
  return {-1, dos::kAccessDenied};
}

void WindowsFileSystem::ReleaseLock(int lock) { CloseHandle(HandleOf(lock)); }

FileSystem& RealFileSystem() {
  static WindowsFileSystem files;
  return files;
}

size_t MaxPathLength() { return MAX_PATH - 1; }

}  // namespace board
