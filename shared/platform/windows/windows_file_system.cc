// SPDX-License-Identifier: MIT
#include "windows_file_system.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "files/dos_errors.h"
#include "files/host_path.h"
#include "windows_errors.h"
#include "windows_read_ahead.h"
#include "windows_replacement.h"
#include "windows_standard_streams.h"
#include "windows_text.h"
#include "windows_write_behind.h"

namespace board {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The seam's handles are ints; kernel handles keep their meaning in 32 bits and are multiples
// of four, which leaves 0, 1 and 2 to name the standard handles, as under DOS.
constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;
int HandleNumber(HANDLE handle) { return static_cast<int>(HandleToLong(handle)); }
HANDLE HandleOf(int number) {
  switch (number) {
    case 0:
      return GetStdHandle(STD_INPUT_HANDLE);
    case kStandardOutput:
      return GetStdHandle(STD_OUTPUT_HANDLE);
    case kStandardError:
      return GetStdHandle(STD_ERROR_HANDLE);
    default:
      return LongToHandle(number);
  }
}

DosErrorNumber LastError() { return DosErrorFromWin32(GetLastError()); }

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

SysResult<FileStatus> Mapped(const WindowsResult<WindowsStatus>& status) {
  if (!status.ok()) return {{}, DosErrorFromWin32(status.error)};
  return {{status.value.kind, status.value.identity}, dos::kNone};
}

SysResult<FileStatus> StatusOfHandle(HANDLE handle) {
  return Mapped(RealWindowsCalls().StatusOf(handle));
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

}  // namespace

WindowsFileSystem::WindowsFileSystem()
    : read_ahead_(std::make_unique<WindowsReadAhead>()),
      write_behind_(std::make_unique<WindowsWriteBehind>(*read_ahead_)) {}

WindowsFileSystem::~WindowsFileSystem() = default;

SysResult<int> WindowsFileSystem::Open(const std::string& path, Access access, Sharing sharing,
                                       Creation creation) {
  if (HoldsNul(path)) return {-1, dos::kInvalidFunction};
  write_behind_->Await();
  if (creation != Creation::kCreateNew) {
    if (const Claim* claim = ClaimOn(path)) return OpenClaimed(*claim, creation);
  }
  const bool emptying = creation == Creation::kEmptyExisting;
  const HANDLE handle =
      CreateFileW(WideFromBytes(path).c_str(), DesiredAccessOf(access), ShareModeOf(sharing),
                  nullptr, DispositionOf(creation),
                  FILE_ATTRIBUTE_NORMAL | (emptying ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {-1, LastError()};
  if (emptying) {
    // Never through a link: the file the link names would lose its contents.
    const WindowsResult<WindowsStatus> status = StatusWithoutVolume(handle);
    const bool link = status.ok() && (status.value.attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    if (link || !SetEndOfFile(handle)) {
      const DosErrorNumber error = link ? dos::kAccessDenied : LastError();
      CloseHandle(handle);
      return {-1, error};
    }
  }
  if (GetFileType(handle) != FILE_TYPE_DISK && GetFileType(handle) != FILE_TYPE_CHAR) {
    // A pipe is no file to read a listing from or write one to.
    CloseHandle(handle);
    return {-1, dos::kAccessDenied};
  }
  GiveOutHandle(handle);
  read_ahead_->Forget(handle);
  (void)write_behind_->Forget(handle);
  return {HandleNumber(handle), dos::kNone};
}

const WindowsFileSystem::Claim* WindowsFileSystem::ClaimOn(const std::string& path) const {
  for (const Claim& claim : claims_) {
    if (claim.path == path) return &claim;
  }
  return nullptr;
}

SysResult<int> WindowsFileSystem::OpenClaimed(const Claim& claim, Creation creation) {
  // The claimed file itself, whatever its name holds by now: a node can put another file, or
  // a second name of one, under the name between two calls, never under the handle.
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), HandleOf(claim.lock), GetCurrentProcess(), &copy, 0,
                       FALSE, DUPLICATE_SAME_ACCESS)) {
    return {-1, LastError()};
  }
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(copy, start, nullptr, FILE_BEGIN) ||
      (creation == Creation::kEmptyExisting && !SetEndOfFile(copy))) {
    const DosErrorNumber error = LastError();
    CloseHandle(copy);
    return {-1, error};
  }
  GiveOutHandle(copy, claim.volume);
  read_ahead_->Forget(copy);
  (void)write_behind_->Forget(copy);
  return {HandleNumber(copy), dos::kNone};
}

SysResult<size_t> WindowsFileSystem::Read(int handle, void* buffer, size_t size) {
  // The file written behind is never the one read ahead (each write drops a read-ahead of
  // its file), so only a read of another may have to see that write first.
  if (!read_ahead_->Holds(HandleOf(handle))) write_behind_->Await();
  const DWORD wanted = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
  const WindowsResult<DWORD> read = read_ahead_->Read(HandleOf(handle), buffer, wanted);
  if (!read.ok()) {
    if (read.error == ERROR_HANDLE_EOF || read.error == ERROR_BROKEN_PIPE) return {0, dos::kNone};
    return {0, DosErrorFromWin32(read.error)};
  }
  return {read.value, dos::kNone};
}

SysResult<size_t> WindowsFileSystem::Write(int handle, const void* buffer, size_t size) {
  if (handle == kStandardOutput || handle == kStandardError) {
    write_behind_->Await();
    // Messages for the console or a log, as Windows text.
    if (!WriteStandardText(HandleOf(handle), {static_cast<const char*>(buffer), size})) {
      return {0, dos::kInvalidHandle};
    }
    return {size, dos::kNone};
  }
  const DWORD wanted = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
  const WindowsResult<DWORD> written = write_behind_->Write(HandleOf(handle), buffer, wanted);
  if (!written.ok()) return {written.value, DosWriteErrorFromWin32(written.error)};
  return {written.value, dos::kNone};
}

SysResult<int64_t> WindowsFileSystem::Seek(int handle, int64_t offset, SeekFrom from) {
  DWORD method = FILE_BEGIN;
  if (from == SeekFrom::kCurrent) method = FILE_CURRENT;
  if (from == SeekFrom::kEnd) method = FILE_END;
  write_behind_->Await();
  read_ahead_->Drop(HandleOf(handle));
  LARGE_INTEGER distance{};
  distance.QuadPart = offset;
  LARGE_INTEGER position{};
  if (!SetFilePointerEx(HandleOf(handle), distance, &position, method)) return {-1, LastError()};
  return {position.QuadPart, dos::kNone};
}

DosErrorNumber WindowsFileSystem::Close(int handle) {
  // The threads may be using the handle: its number must not be reused meanwhile.
  const DWORD unwritten = write_behind_->Forget(HandleOf(handle));
  read_ahead_->Forget(HandleOf(handle));
  if (handle > kStandardError) TakeBackHandle(HandleOf(handle));
  const bool closed = CloseHandle(HandleOf(handle));
  if (unwritten != 0) return DosWriteErrorFromWin32(unwritten);
  return closed ? dos::kNone : LastError();
}

DosErrorNumber WindowsFileSystem::Sync(int handle) {
  if (const DWORD unwritten = write_behind_->TakeError(HandleOf(handle))) {
    return DosWriteErrorFromWin32(unwritten);
  }
  return FlushFileBuffers(HandleOf(handle)) ? dos::kNone : LastError();
}

SysResult<FileStatus> WindowsFileSystem::StatusOf(int handle) {
  write_behind_->Await();
  return StatusOfHandle(HandleOf(handle));
}

SysResult<FileStatus> WindowsFileSystem::Status(const std::string& path, LinkHandling links) {
  write_behind_->Await();
  if (HoldsNul(path)) return {{}, dos::kInvalidFunction};
  const OwnedHandle file(OpenForStatus(WideFromBytes(path), links));
  if (!file.Valid()) return {{}, LastError()};
  return StatusOfHandle(file.Get());
}

SysResult<FileStatus> WindowsFileSystem::StatusForKind(const std::string& path,
                                                       LinkHandling links) {
  write_behind_->Await();
  if (HoldsNul(path)) return {{}, dos::kInvalidFunction};
  const OwnedHandle file(OpenForStatus(WideFromBytes(path), links));
  if (!file.Valid()) return {{}, LastError()};
  return Mapped(StatusWithoutVolume(file.Get()));
}

DosErrorNumber WindowsFileSystem::Unlink(const std::string& path) {
  write_behind_->Await();
  if (HoldsNul(path)) return dos::kInvalidFunction;
  return DeleteFileW(WideFromBytes(path).c_str()) ? dos::kNone : LastError();
}

DosErrorNumber WindowsFileSystem::Rename(const std::string& from, const std::string& to,
                                         RenameMode mode) {
  write_behind_->Await();
  if (HoldsNul(from) || HoldsNul(to)) return dos::kInvalidFunction;
  if (Move(WideFromBytes(from), WideFromBytes(to), mode)) return dos::kNone;
  const DWORD error = GetLastError();
  if (mode == RenameMode::kNoReplace &&
      (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)) {
    return dos::kRenameTarget;
  }
  return DosErrorFromWin32(error);
}

SysResult<std::vector<std::string>> WindowsFileSystem::ListDirectory(const std::string& path) {
  write_behind_->Await();
  if (HoldsNul(path)) return {{}, dos::kInvalidFunction};
  const std::wstring pattern = WideFromBytes(JoinPath(path.empty() ? "." : path, "*"));
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  std::vector<std::string> names;
  if (search == INVALID_HANDLE_VALUE) {
    // An empty root has not even "." to find.
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return {std::move(names), dos::kNone};
    return {{}, LastError()};
  }
  do {
    const std::wstring_view name(found.cFileName);
    if (name != L"." && name != L"..") names.push_back(BytesFromWide(name));
  } while (FindNextFileW(search, &found));
  const DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) return {{}, DosErrorFromWin32(error)};
  return {std::move(names), dos::kNone};
}

SysResult<std::string> WindowsFileSystem::RealPath(const std::string& path) {
  write_behind_->Await();
  if (HoldsNul(path)) return {{}, dos::kInvalidFunction};
  const std::wstring wide = WideFromBytes(path);
  const OwnedHandle file(OpenForStatus(wide, LinkHandling::kFollow));
  if (!file.Valid()) return {{}, LastError()};
  std::wstring real = FinalPathOf(file.Get());
  if (real.empty()) real = FullPathOf(wide);
  if (real.empty()) return {{}, LastError()};
  return {BytesFromWide(real), dos::kNone};
}

TemporaryResult WindowsFileSystem::ReplaceByTemporary(const std::string& temporary,
                                                      const std::string& target) {
  write_behind_->Await();
  read_ahead_->DropAll();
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
    const DosErrorNumber error = LastError();
    if (kept & FILE_ATTRIBUTE_READONLY) SetAttributes(to, attributes);
    return {TemporaryEnd::kRenameRefused, error};
  }
  if (kept & FILE_ATTRIBUTE_READONLY) SetAttributes(to, kept);
  return {};
}

AttemptResult WindowsFileSystem::AttemptReplacement(const ReplacementPaths& paths,
                                                    const FileIdentity& scanned) {
  write_behind_->Await();
  read_ahead_->DropAll();
  return board::AttemptReplacement(RealWindowsCalls(), paths, scanned);
}

SysResult<int> WindowsFileSystem::ClaimFile(const std::string& path, LockWait wait) {
  write_behind_->Await();
  read_ahead_->DropAll();
  if (HoldsNul(path)) return {-1, dos::kInvalidFunction};
  const std::wstring name = WideFromBytes(path);
  // Rounds in which the name held another claim's file, was being removed, or was a link.
  constexpr int kRounds = 500;
  for (int round = 0; round < kRounds; ++round) {
    // Shared for reading, writing and deleting, so that this run's channel writes the file
    // and its replacement renames it: the lock, not the share mode, keeps other runs out.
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
    const WindowsResult<WindowsStatus> held = StatusWithoutVolume(claim.Get());
    if (!held.ok()) return {-1, DosErrorFromWin32(held.error)};
    if ((held.value.attributes & FILE_ATTRIBUTE_REPARSE_POINT) || held.value.links > 1) {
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
    GiveOutHandle(claim.Get(), mine.value.identity.volume);
    read_ahead_->Forget(claim.Get());
    (void)write_behind_->Forget(claim.Get());
    const int lock = HandleNumber(claim.Release());
    claims_.push_back({path, lock, mine.value.identity.volume});
    return {lock, dos::kNone};
  }
  return {-1, dos::kAccessDenied};
}

void WindowsFileSystem::ReleaseClaim(int lock) {
  std::erase_if(claims_, [lock](const Claim& claim) { return claim.lock == lock; });
  (void)write_behind_->Forget(HandleOf(lock));
  read_ahead_->Forget(HandleOf(lock));
  TakeBackHandle(HandleOf(lock));
  CloseHandle(HandleOf(lock));
}

namespace {

WindowsFileSystem& RealWindowsFileSystem() {
  static WindowsFileSystem files;
  return files;
}

}  // namespace

FileSystem& RealFileSystem() { return RealWindowsFileSystem(); }

Replacer& RealReplacer() { return RealWindowsFileSystem(); }

size_t MaxPathLength() { return MAX_PATH - 1; }

}  // namespace board
