// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "files/file_system.h"

namespace board {

// A Win32 call's result: a value, or the Win32 error that refused it.
template <typename T>
struct WindowsResult {
  T value{};
  DWORD error = 0;
  [[nodiscard]] bool ok() const { return error == 0; }
};

// What Windows says about an open file.
struct WindowsStatus {
  FileKind kind = FileKind::kOther;
  DWORD attributes = 0;
  DWORD links = 0;
  FileIdentity identity;
};

// How an open file is renamed through its handle.
enum class HandleRename {
  kNoReplace,          // the new name must be free
  kReplaceEvenIfOpen,  // replaces a file that others (this process too) hold open, sharing
                       // delete; Windows 10 on NTFS only, else refused
};

// The Win32 calls of the backend's replacements, behind one interface so that its tests can
// make a chosen call fail or act as another process would between two calls. Errors are
// Win32 error numbers; 0 means success.
class WindowsCalls {
 public:
  virtual ~WindowsCalls() = default;

  // CreateFileW with the given access, share mode, disposition and flags.
  virtual WindowsResult<HANDLE> Open(const std::wstring& path, DWORD access, DWORD share,
                                     DWORD disposition, DWORD flags) = 0;
  // Closes a handle.
  virtual DWORD Close(HANDLE handle) = 0;
  // Writes a file's data to the disk (a handle with write access).
  virtual DWORD Flush(HANDLE handle) = 0;
  // Kind, attributes, number of names and identity of an open file.
  virtual WindowsResult<WindowsStatus> StatusOf(HANDLE handle) = 0;
  // Sets a named file's attributes; none means normal.
  virtual DWORD SetAttributes(const std::wstring& path, DWORD attributes) = 0;
  // Removes a file's name.
  virtual DWORD Delete(const std::wstring& path) = 0;
  // Makes `link` a second name of the file named `existing`.
  virtual DWORD HardLink(const std::wstring& link, const std::wstring& existing) = 0;
  // Renames by name, writing through; kReplace replaces a file no one holds open.
  virtual DWORD Move(const std::wstring& from, const std::wstring& to, RenameMode mode) = 0;
  // Gives the file open as `handle` (with delete access) the path `to` on its volume.
  virtual DWORD RenameOpenFile(HANDLE handle, const std::wstring& to, HandleRename how) = 0;
  // Reads up to `size` bytes of an open file from `offset` on: fewer at its end.
  virtual WindowsResult<DWORD> ReadAt(HANDLE handle, int64_t offset, void* buffer, DWORD size) = 0;
  // Writes the bytes in one call where the handle writes (the end, for a handle that appends).
  virtual DWORD WriteAll(HANDLE handle, const void* bytes, DWORD size) = 0;
};

// Kind, attributes, number of names, size, time and number of an open file, without the
// volume, which wine answers only through its mount manager, slowly: identity.volume is 0,
// so that this status is never compared with another as the same file.
[[nodiscard]] WindowsResult<WindowsStatus> StatusWithoutVolume(HANDLE handle);

// Records a handle that the file system gives out, so that the volume of its file, which
// stays the same while it is open, is asked of the system once (with its first StatusOf, or
// `volume` now where it is known already).
void GiveOutHandle(HANDLE handle, std::optional<uint64_t> volume = std::nullopt);
// Forgets a handle given out as it is closed: its number may name another file next.
void TakeBackHandle(HANDLE handle);

// The full path of `path` (GetFullPathNameW), or empty when it has none.
[[nodiscard]] std::wstring FullPathOf(const std::wstring& path);

// The Win32 calls of the machine the program runs on.
WindowsCalls& RealWindowsCalls();

}  // namespace board
