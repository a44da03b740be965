// SPDX-License-Identifier: MIT
#include "windows_calls.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace board {

namespace {

// FILETIME counts 100 ns from 1601; the layer's times count from 1970.
constexpr int64_t kTicksFrom1601To1970 = 116444736000000000;

// ntdll's rename of an open file (FILE_RENAME_INFORMATION), which every Windows NT has;
// looked up, so that the program imports nothing XP lacks.
using NtStatus = LONG;
struct IoStatus {
  union {
    NtStatus status;
    void* pointer;
  };
  ULONG_PTR information;
};
using SetInformationCall = NtStatus(NTAPI*)(HANDLE, IoStatus*, void*, ULONG, int);
using StatusToErrorCall = ULONG(NTAPI*)(NtStatus);
constexpr int kFileRenameInformation = 10;
constexpr int kFileRenameInformationEx = 65;
constexpr ULONG kRenameReplaceIfExists = 0x1;
constexpr ULONG kRenamePosixSemantics = 0x2;

template <typename Call>
Call NtdllCall(const char* name) {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll == nullptr
             ? nullptr
             : reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(ntdll, name)));
}

DWORD Answer(BOOL done) { return done ? 0 : GetLastError(); }

// A Win32 path in the form of the system's own calls: "\\??\\" and the full path.
std::wstring NativePathOf(const std::wstring& path) {
  const std::wstring full = FullPathOf(path);
  if (full.empty()) return {};
  if (full.rfind(L"\\\\?\\", 0) == 0) return L"\\??\\" + full.substr(4);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\??\\UNC\\" + full.substr(2);
  return L"\\??\\" + full;
}

using QueryInformationCall = NtStatus(NTAPI*)(HANDLE, IoStatus*, void*, ULONG, int);
constexpr NtStatus kBufferOverflow = static_cast<NtStatus>(0x80000005);

// The classes of ntdll's queries asked here, and the part of each answer that is read.
constexpr int kFileBasicInformation = 4;
constexpr int kFileStandardInformation = 5;
constexpr int kFileInternalInformation = 6;
constexpr int kFileIdInformation = 59;  // Windows 8 on
constexpr int kFileFsVolumeInformation = 1;
struct BasicInformation {
  LARGE_INTEGER creation;
  LARGE_INTEGER last_access;
  LARGE_INTEGER last_write;
  LARGE_INTEGER change;
  ULONG attributes;
};
struct StandardInformation {
  LARGE_INTEGER allocation;
  LARGE_INTEGER end_of_file;
  ULONG links;
  BOOLEAN delete_pending;
  BOOLEAN directory;
};
struct IdInformation {
  ULONGLONG volume_serial;
  unsigned char file_id[16];
};
struct VolumeInformation {
  LARGE_INTEGER creation;
  ULONG serial;
  ULONG label_length;
  BOOLEAN supports_objects;
  // The label follows; the serial is all that is read, and a label too long for the rest of
  // the buffer only shortens the answer.
  WCHAR label[MAX_PATH + 1];
};

// A Win32 error for what ntdll answered; a label or name too long for the buffer only
// shortened the answer.
DWORD QueryAnswer(NtStatus status) {
  static const auto error_of = NtdllCall<StatusToErrorCall>("RtlNtStatusToDosError");
  if (status >= 0 || status == kBufferOverflow) return 0;
  return error_of == nullptr ? ERROR_INVALID_FUNCTION : error_of(status);
}

// Asks ntdll one class of information about an open file; a Win32 error.
template <typename Information>
DWORD QueryFile(HANDLE handle, int information_class, Information& information) {
  static const auto call = NtdllCall<QueryInformationCall>("NtQueryInformationFile");
  if (call == nullptr) return ERROR_CALL_NOT_IMPLEMENTED;
  IoStatus io{};
  return QueryAnswer(
      call(handle, &io, &information, static_cast<ULONG>(sizeof information), information_class));
}

// Asks ntdll about the volume of an open file; a Win32 error.
DWORD QueryVolume(HANDLE handle, VolumeInformation& information) {
  static const auto call = NtdllCall<QueryInformationCall>("NtQueryVolumeInformationFile");
  if (call == nullptr) return ERROR_CALL_NOT_IMPLEMENTED;
  IoStatus io{};
  return QueryAnswer(call(handle, &io, &information, static_cast<ULONG>(sizeof information),
                          kFileFsVolumeInformation));
}

// The volume an open file is on, as the file system holding it answers for the handle itself
// (never by a name): the 64-bit serial of FileIdInformation, where the system has that
// class, else the serial of the volume's information, as GetFileInformationByHandle gives it.
// The file system of one volume answers the one class or the other for each of its files.
WindowsResult<uint64_t> VolumeOf(HANDLE handle) {
  IdInformation id{};
  if (QueryFile(handle, kFileIdInformation, id) == 0) return {id.volume_serial, 0};
  VolumeInformation volume{};
  if (const DWORD error = QueryVolume(handle, volume)) return {0, error};
  return {volume.serial, 0};
}

// The handles given out, each with its volume once that is known. A handle's volume is the
// volume of the file it was opened on, which no rename or link changes while it is open; an
// entry goes with its handle, never kept by a name. Its lock is the system's own: the
// runtime's mutex would bring in calls that XP lacks.
class GivenHandles {
 public:
  GivenHandles() { InitializeCriticalSection(&lock_); }
  GivenHandles(const GivenHandles&) = delete;
  GivenHandles& operator=(const GivenHandles&) = delete;
  ~GivenHandles() { DeleteCriticalSection(&lock_); }

  void Add(HANDLE handle, std::optional<uint64_t> volume) {
    const Locked locked(lock_);
    entries_.push_back({handle, volume});
  }
  void Remove(HANDLE handle) {
    const Locked locked(lock_);
    std::erase_if(entries_, [handle](const Entry& entry) { return entry.handle == handle; });
  }
  // The volume of a handle given out, where it is known already.
  [[nodiscard]] std::optional<uint64_t> VolumeOf(HANDLE handle) {
    const Locked locked(lock_);
    for (const Entry& entry : entries_) {
      if (entry.handle == handle) return entry.volume;
    }
    return std::nullopt;
  }
  // Notes the volume of a handle given out, once asked.
  void Learn(HANDLE handle, uint64_t volume) {
    const Locked locked(lock_);
    for (Entry& entry : entries_) {
      if (entry.handle == handle) entry.volume = volume;
    }
  }

 private:
  struct Entry {
    HANDLE handle;
    std::optional<uint64_t> volume;
  };
  class Locked {
   public:
    explicit Locked(CRITICAL_SECTION& lock) : lock_(lock) { EnterCriticalSection(&lock_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    ~Locked() { LeaveCriticalSection(&lock_); }

   private:
    CRITICAL_SECTION& lock_;
  };

  CRITICAL_SECTION lock_;
  std::vector<Entry> entries_;
};

GivenHandles& Given() {
  static GivenHandles given;
  return given;
}

class RealCalls : public WindowsCalls {
 public:
  WindowsResult<HANDLE> Open(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                             DWORD flags) override {
    const HANDLE handle =
        CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {handle, GetLastError()};
    return {handle, 0};
  }

  DWORD Close(HANDLE handle) override { return Answer(CloseHandle(handle)); }

  DWORD Flush(HANDLE handle) override { return Answer(FlushFileBuffers(handle)); }

  WindowsResult<WindowsStatus> StatusOf(HANDLE handle) override {
    WindowsResult<WindowsStatus> status = StatusWithoutVolume(handle);
    if (!status.ok()) return status;
    if (const std::optional<uint64_t> known = Given().VolumeOf(handle)) {
      status.value.identity.volume = *known;
      return status;
    }
    const WindowsResult<uint64_t> volume = VolumeOf(handle);
    if (!volume.ok()) return {{}, volume.error};
    status.value.identity.volume = volume.value;
    Given().Learn(handle, volume.value);
    return status;
  }

  DWORD SetAttributes(const std::wstring& path, DWORD attributes) override {
    return Answer(
        SetFileAttributesW(path.c_str(), attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes));
  }

  DWORD Delete(const std::wstring& path) override { return Answer(DeleteFileW(path.c_str())); }

  DWORD HardLink(const std::wstring& link, const std::wstring& existing) override {
    return Answer(CreateHardLinkW(link.c_str(), existing.c_str(), nullptr));
  }

  DWORD Move(const std::wstring& from, const std::wstring& to, RenameMode mode) override {
    DWORD flags = MOVEFILE_WRITE_THROUGH;
    if (mode == RenameMode::kReplace) flags |= MOVEFILE_REPLACE_EXISTING;
    return Answer(MoveFileExW(from.c_str(), to.c_str(), flags));
  }

  DWORD RenameOpenFile(HANDLE handle, const std::wstring& to, HandleRename how) override {
    static const auto set_information = NtdllCall<SetInformationCall>("NtSetInformationFile");
    static const auto error_of = NtdllCall<StatusToErrorCall>("RtlNtStatusToDosError");
    if (set_information == nullptr || error_of == nullptr) return ERROR_CALL_NOT_IMPLEMENTED;
    const std::wstring name = NativePathOf(to);
    if (name.empty()) return GetLastError();
    // FILE_RENAME_INFORMATION: a flag word (a BOOLEAN before the Ex class), the root
    // directory, the name's length in bytes and the name.
    struct Header {
      ULONG flags;
      HANDLE root;
      ULONG name_bytes;
    };
    const size_t name_offset = offsetof(Header, name_bytes) + sizeof(ULONG);
    const size_t bytes = name.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(
        std::max(sizeof(Header), name_offset + bytes + sizeof(wchar_t)));
    Header header{};
    header.flags = how == HandleRename::kReplaceEvenIfOpen
                       ? kRenameReplaceIfExists | kRenamePosixSemantics
                       : 0;
    header.name_bytes = static_cast<ULONG>(bytes);
    std::memcpy(buffer.data(), &header, sizeof header);
    std::memcpy(buffer.data() + name_offset, name.data(), bytes);
    IoStatus io{};
    const int information_class =
        how == HandleRename::kReplaceEvenIfOpen ? kFileRenameInformationEx : kFileRenameInformation;
    const NtStatus status = set_information(handle, &io, buffer.data(),
                                            static_cast<ULONG>(buffer.size()), information_class);
    return status >= 0 ? 0 : error_of(status);
  }

  WindowsResult<DWORD> ReadAt(HANDLE handle, int64_t offset, void* buffer, DWORD size) override {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    DWORD read = 0;
    if (!ReadFile(handle, buffer, size, &read, &at)) {
      const DWORD error = GetLastError();
      if (error != ERROR_HANDLE_EOF) return {read, error};
    }
    return {read, 0};
  }

  DWORD WriteAll(HANDLE handle, const void* bytes, DWORD size) override {
    DWORD written = 0;
    if (!WriteFile(handle, bytes, size, &written, nullptr)) return GetLastError();
    return written == size ? 0 : ERROR_HANDLE_DISK_FULL;
  }
};

}  // namespace

WindowsResult<WindowsStatus> StatusWithoutVolume(HANDLE handle) {
  // The three classes that GetFileInformationByHandle's answer is made of, but for the volume.
  BasicInformation basic{};
  StandardInformation standard{};
  LARGE_INTEGER index{};
  if (const DWORD error = QueryFile(handle, kFileBasicInformation, basic)) return {{}, error};
  if (const DWORD error = QueryFile(handle, kFileStandardInformation, standard)) {
    return {{}, error};
  }
  if (const DWORD error = QueryFile(handle, kFileInternalInformation, index)) return {{}, error};
  WindowsStatus status;
  status.attributes = basic.attributes;
  status.links = standard.links;
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    status.kind = FileKind::kOther;
  } else if (basic.attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    status.kind = FileKind::kSymlink;
  } else if (basic.attributes & FILE_ATTRIBUTE_DIRECTORY) {
    status.kind = FileKind::kDirectory;
  } else {
    status.kind = FileKind::kRegular;
  }
  status.identity.file_index = static_cast<uint64_t>(index.QuadPart);
  status.identity.size = standard.end_of_file.QuadPart;
  status.identity.modified_ns = (basic.last_write.QuadPart - kTicksFrom1601To1970) * 100;
  return {status, 0};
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

void GiveOutHandle(HANDLE handle, std::optional<uint64_t> volume) { Given().Add(handle, volume); }

void TakeBackHandle(HANDLE handle) { Given().Remove(handle); }

WindowsCalls& RealWindowsCalls() {
  static RealCalls calls;
  return calls;
}

}  // namespace board
