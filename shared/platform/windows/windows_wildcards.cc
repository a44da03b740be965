// SPDX-License-Identifier: MIT
#include <windows.h>

#include "files/dos_errors.h"
#include "files/dos_names.h"
#include "files/host_path.h"
#include "windows_errors.h"
#include "windows_file_system.h"
#include "windows_text.h"

namespace board {

SysResult<std::vector<std::string>> WindowsFileSystem::ExpandWildcards(const std::string& name) {
  const size_t name_start = FileNameStart(name);
  // Wildcards count only in the last part of the path. A plain name is returned as given, with no
  // look at whether the file exists.
  if (!HasWildcard(std::string_view(name).substr(name_start))) return {{name}, dos::kNone};
  // The search call stops at a NUL and would look for a shorter pattern.
  if (name.find('\0') != std::string::npos) return {{}, dos::kInvalidFunction};
  std::vector<std::string> names;
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(WideFromBytes(name).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // No match is an empty list, not an error.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES) return {{}, dos::kNone};
    return {{}, DosErrorFromWin32(error)};
  }
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      // The search gives bare file names, so the directory part of the pattern is put back in
      // front.
      names.push_back(name.substr(0, name_start) + BytesFromWide(found.cFileName));
    }
  } while (FindNextFileW(search, &found));
  // Read before FindClose, which may change it. Any other ending discards the names gathered so
  // far.
  const DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) return {{}, DosErrorFromWin32(error)};
  return {std::move(names), dos::kNone};
}

}  // namespace board
