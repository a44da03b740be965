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
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information)) return {{}, GetLastError()};
    WindowsStatus status;
    status.attributes = information.dwFileAttributes;
    status.links = information.nNumberOfLinks;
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
    const int64_t ticks = static_cast<int64_t>(join(information.ftLastWriteTime.dwHighDateTime,
                                                    information.ftLastWriteTime.dwLowDateTime));
    status.identity.modified_ns = (ticks - kTicksFrom1601To1970) * 100;
    return {status, 0};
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

WindowsCalls& RealWindowsCalls() {
  static RealCalls calls;
  return calls;
}

}  // namespace board
