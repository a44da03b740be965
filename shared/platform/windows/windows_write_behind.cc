// SPDX-License-Identifier: MIT
#include "windows_write_behind.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "windows_read_ahead.h"

namespace board {

namespace {

// WriteFile at the handle's position: the bytes written, or the error. A disk file takes all
// or reports why not; fewer without an error is a full disk as well.
WindowsResult<DWORD> WriteHere(HANDLE handle, const void* buffer, DWORD size) {
  DWORD written = 0;
  if (!WriteFile(handle, buffer, size, &written, nullptr)) return {written, GetLastError()};
  return {written, 0};
}

}  // namespace

void WindowsWriteBehind::Block::Reserve(DWORD size) {
  if (size <= capacity) return;
  bytes = std::make_unique_for_overwrite<char[]>(size);
  capacity = size;
}

void WindowsWriteBehind::Await() {
  if (!worker_.Busy()) return;
  worker_.Await();
  if (error_ != 0) failures_.push_back({writing_, error_});
}

DWORD WindowsWriteBehind::TakeError(HANDLE handle) {
  Await();
  const auto failure = std::find_if(failures_.begin(), failures_.end(),
                                    [&](const Failure& each) { return each.handle == handle; });
  if (failure == failures_.end()) return 0;
  const DWORD error = failure->error;
  failures_.erase(failure);
  return error;
}

DWORD WindowsWriteBehind::Forget(HANDLE handle) {
  if (disk_file_ == handle) disk_file_ = INVALID_HANDLE_VALUE;
  return TakeError(handle);
}

bool WindowsWriteBehind::Behind(HANDLE handle) {
  if (handle != disk_file_) {
    // A pipe or a console takes its bytes as they come; only a file's can wait.
    if (GetFileType(handle) != FILE_TYPE_DISK) return false;
    disk_file_ = handle;
  }
  return worker_.Available();
}

WindowsResult<DWORD> WindowsWriteBehind::Write(HANDLE handle, const void* buffer, DWORD size) {
  const bool large = size >= kSmallestWrite;
  // Copied while the write before is still in flight: the copy is the program's share of
  // the work, the write the thread's.
  if (large) {
    next_.Reserve(size);
    std::memcpy(next_.bytes.get(), buffer, size);
  }
  if (const DWORD error = TakeError(handle)) return {0, error};
  read_ahead_.DropFileOf(handle);
  if (!large || !Behind(handle)) return WriteHere(handle, buffer, size);
  std::swap(in_flight_, next_);
  writing_ = handle;
  size_ = size;
  error_ = 0;
  worker_.Start();
  return {size, 0};
}

void WindowsWriteBehind::WriteBehindOf(void* write_behind) {
  static_cast<WindowsWriteBehind*>(write_behind)->WriteBehindOnce();
}

void WindowsWriteBehind::WriteBehindOnce() {
  // The program waits for the job before it touches the block or the handle again.
  const WindowsResult<DWORD> written = WriteHere(writing_, in_flight_.bytes.get(), size_);
  if (!written.ok()) {
    error_ = written.error;
  } else if (written.value < size_) {
    error_ = ERROR_DISK_FULL;
  }
}

}  // namespace board
