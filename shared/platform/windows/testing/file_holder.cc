// SPDX-License-Identifier: MIT
#include "file_holder.h"

#include <windows.h>

#include "windows_text.h"

namespace board {

FileHolder::FileHolder(const std::string& path, Hold hold) {
  const DWORD access = hold == Hold::kWrite ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  // Others may read and write the file meanwhile, but without FILE_SHARE_DELETE they cannot delete
  // or rename it.
  const HANDLE handle =
      CreateFileW(WideFromBytes(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // INVALID_HANDLE_VALUE is not stored, because LetGo tests for null.
  if (handle != INVALID_HANDLE_VALUE) handle_ = handle;
}

void FileHolder::LetGo() {
  if (handle_ != nullptr) CloseHandle(handle_);
  // Null makes a second call do nothing.
  handle_ = nullptr;
}

}  // namespace board
