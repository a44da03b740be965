// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "files/read_ahead_block.h"
#include "windows_calls.h"
#include "windows_worker.h"

namespace board {

// Reads a disk file one block ahead, on a thread of its own, while the program works on the
// block it has: the system's copy of the next block then overlaps with that work and with the
// writes of the copy. Only reads of kSmallestRead bytes or more start it, one file at a time.
// The bytes read ahead go to the next read of the same handle; the file system drops them
// before any other call on the handle and before a write to the same file, so every read
// gives what a read made at that moment could have given. What a read ahead did not get (the
// end of the file, an error) is read again when asked for. The handle's position stays where
// the program's own reads leave it.
class WindowsReadAhead {
 public:
  // The smallest read that is read ahead of: a short file never starts the thread.
  static constexpr DWORD kSmallestRead = 256 * 1024;

  WindowsReadAhead() = default;
  ~WindowsReadAhead();
  WindowsReadAhead(const WindowsReadAhead&) = delete;
  WindowsReadAhead& operator=(const WindowsReadAhead&) = delete;

  // Reads up to `size` bytes from the handle's position, as ReadFile: the bytes read ahead
  // first, then what they did not hold.
  [[nodiscard]] WindowsResult<DWORD> Read(HANDLE handle, void* buffer, DWORD size);
  // Whether `handle` is the one read ahead of.
  [[nodiscard]] bool Holds(HANDLE handle) const { return ahead_.handle == handle; }
  // Forgets what was read ahead of `handle`, once no read of it is in flight.
  void Drop(HANDLE handle);
  // Forgets what was read ahead of the file `handle` is open on, through whichever handle.
  void DropFileOf(HANDLE handle);
  // Forgets whatever was read ahead.
  void DropAll();
  // Forgets all about `handle`: about to be closed, or given out anew (a number once closed
  // may name another file next).
  void Forget(HANDLE handle);

 private:
  // The handle read ahead of and its file's number; while the worker is busy, a read of
  // `asked` bytes behind those block_ holds.
  struct Ahead {
    HANDLE handle = INVALID_HANDLE_VALUE;
    uint64_t file_index = 0;
    DWORD asked = 0;
  };

  // Waits for the read in flight to end and puts the handle's position back where the
  // program left it.
  void AwaitAhead();
  // Gives the next bytes at the handle's position from the block, moving the position past.
  [[nodiscard]] DWORD TakeAhead(HANDLE handle, char* buffer, DWORD size);
  // Asks the thread to read `size` bytes of `handle` after those the block has.
  void StartAhead(HANDLE handle, DWORD size);
  // The thread's job: reads `asked` bytes behind those the block holds.
  void ReadAheadOnce();
  static void ReadAheadOf(void* read_ahead);

  DWORD got_ = 0;  // what the read in flight added to the block
  Ahead ahead_;
  // The handle a write was last made through and the number of its file.
  struct Checked {
    HANDLE handle = INVALID_HANDLE_VALUE;
    uint64_t file_index = 0;
  } checked_;
  ReadAheadBlock block_;
  // Last, so that it ends before what its job uses.
  WindowsWorker worker_{&WindowsReadAhead::ReadAheadOf, this};
};

}  // namespace board
