// SPDX-License-Identifier: MIT
#include "windows_read_ahead.h"

#include <algorithm>

namespace board {

namespace {

// ReadFile at the handle's position: the bytes read, or the error.
WindowsResult<DWORD> ReadHere(HANDLE handle, void* buffer, DWORD size) {
  DWORD read = 0;
  if (!ReadFile(handle, buffer, size, &read, nullptr)) return {0, GetLastError()};
  return {read, 0};
}

bool MoveTo(HANDLE handle, int64_t offset) {
  LARGE_INTEGER distance{};
  distance.QuadPart = offset;
  return SetFilePointerEx(handle, distance, nullptr, FILE_BEGIN) != 0;
}

}  // namespace

WindowsReadAhead::~WindowsReadAhead() { AwaitAhead(); }

void WindowsReadAhead::AwaitAhead() {
  if (!worker_.Busy()) return;
  worker_.Await();
  block_.Added(got_);
  // The thread's read moved the position of the handle, which the program's reads share.
  if (!MoveTo(ahead_.handle, block_.Offset())) ahead_ = Ahead{};
}

void WindowsReadAhead::Drop(HANDLE handle) {
  if (ahead_.handle != handle) return;
  AwaitAhead();
  ahead_ = Ahead{};
}

void WindowsReadAhead::DropFileOf(HANDLE handle) {
  if (ahead_.handle == INVALID_HANDLE_VALUE) return;
  if (handle != ahead_.handle) {
    // Asked once a handle, without the volume, which wine answers slowly: a file of another
    // volume with the same number only costs a read ahead.
    if (handle != checked_.handle) {
      const WindowsResult<WindowsStatus> written = StatusWithoutVolume(handle);
      if (!written.ok()) {
        DropAll();
        return;
      }
      checked_ = {handle, written.value.identity.file_index};
    }
    if (checked_.file_index != ahead_.file_index) return;
  }
  DropAll();
}

void WindowsReadAhead::DropAll() { Drop(ahead_.handle); }

void WindowsReadAhead::Forget(HANDLE handle) {
  Drop(handle);
  if (checked_.handle == handle) checked_ = {};
}

DWORD WindowsReadAhead::TakeAhead(HANDLE handle, char* buffer, DWORD size) {
  if (ahead_.handle != handle) return 0;
  AwaitAhead();
  const DWORD taken = static_cast<DWORD>(std::min<size_t>(size, block_.Have()));
  if (taken == 0) return 0;
  if (!MoveTo(handle, block_.Offset() + taken)) {
    ahead_ = Ahead{};
    return 0;
  }
  return static_cast<DWORD>(block_.Take(buffer, taken));
}

WindowsResult<DWORD> WindowsReadAhead::Read(HANDLE handle, void* buffer, DWORD size) {
  if (size < kSmallestRead) {
    Drop(handle);
    return ReadHere(handle, buffer, size);
  }
  auto* bytes = static_cast<char*>(buffer);
  DWORD read = TakeAhead(handle, bytes, size);
  if (read < size) {
    const WindowsResult<DWORD> rest = ReadHere(handle, bytes + read, size - read);
    if (!rest.ok()) {
      Drop(handle);
      // As a short read: the error comes again with the next read.
      if (read > 0) return {read, 0};
      return rest;
    }
    read += rest.value;
    if (ahead_.handle == handle) block_.Passed(rest.value);
  }
  // A short read found the end: a file read whole by one read (most are) never starts the
  // thread, and one that grows is read ahead again once a read comes back full.
  if (read == size) StartAhead(handle, size);
  return {read, 0};
}

void WindowsReadAhead::StartAhead(HANDLE handle, DWORD size) {
  if (ahead_.handle != handle) {
    // One file at a time: the one read last. Only a disk file: a pipe or a console would
    // block, or give each read's bytes only once.
    DropAll();
    if (GetFileType(handle) != FILE_TYPE_DISK) return;
    const WindowsResult<WindowsStatus> file = StatusWithoutVolume(handle);
    LARGE_INTEGER position{};
    if (!file.ok() || !SetFilePointerEx(handle, LARGE_INTEGER{}, &position, FILE_CURRENT)) return;
    ahead_.handle = handle;
    ahead_.file_index = file.value.identity.file_index;
    block_.StartAt(position.QuadPart);
  }
  if (block_.Have() >= size) return;
  block_.Reserve(size);
  if (!worker_.Available()) return;
  ahead_.asked = size - static_cast<DWORD>(block_.Have());
  got_ = 0;
  worker_.Start();
}

void WindowsReadAhead::ReadAheadOf(void* read_ahead) {
  static_cast<WindowsReadAhead*>(read_ahead)->ReadAheadOnce();
}

void WindowsReadAhead::ReadAheadOnce() {
  // The program waits for the job before it touches the block or the handle again.
  OVERLAPPED at{};
  const uint64_t offset = static_cast<uint64_t>(block_.Offset()) + block_.Have();
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD read = 0;
  // A failed read ahead is read again when asked for, and gives its error then.
  got_ = ReadFile(ahead_.handle, block_.End(), ahead_.asked, &read, &at) ? read : 0;
}

}  // namespace board
