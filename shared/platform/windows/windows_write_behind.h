// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "windows_calls.h"
#include "windows_worker.h"

namespace board {

class WindowsReadAhead;

// Writes large blocks to a disk file on a thread of its own, while the program goes on to
// the next block: the system's copy of a block into the file then overlaps with the program's
// reading and scanning of the next one. The bytes are copied, so the caller's buffer is free
// again at once. One write is in flight at a time, at the handle's position, in the order
// the program made them; the file system waits for it before any other call that could see
// the file. A write that failed is reported by the next Write, Sync or Close of its handle,
// as the system reports a failed write-back at fsync or close.
class WindowsWriteBehind {
 public:
  // The smallest write that is made behind: a short file is written as it is asked.
  static constexpr DWORD kSmallestWrite = 256 * 1024;

  // Drops, before each write it makes, what `read_ahead` read of the file written.
  explicit WindowsWriteBehind(WindowsReadAhead& read_ahead) : read_ahead_(read_ahead) {}
  ~WindowsWriteBehind() { Await(); }
  WindowsWriteBehind(const WindowsWriteBehind&) = delete;
  WindowsWriteBehind& operator=(const WindowsWriteBehind&) = delete;

  // Writes `size` bytes at the handle's position, as WriteFile: behind, when the write is
  // large and to a disk file, and then reported whole; the error of an earlier write behind
  // to the handle instead, with nothing written.
  [[nodiscard]] WindowsResult<DWORD> Write(HANDLE handle, const void* buffer, DWORD size);
  // Waits for the write in flight to end. Its error, if any, waits for its handle's next
  // Write, Sync or Close.
  void Await();
  // Waits for the write in flight; gives, and forgets, the error of a write behind to
  // `handle` that was not reported yet (0 when there is none).
  [[nodiscard]] DWORD TakeError(HANDLE handle);
  // As TakeError, and forgets all about `handle`: about to be closed, or given out anew.
  [[nodiscard]] DWORD Forget(HANDLE handle);

 private:
  // A write behind that failed, until reported.
  struct Failure {
    HANDLE handle;
    DWORD error;
  };
  // A block of bytes, grown to the largest write.
  struct Block {
    std::unique_ptr<char[]> bytes;
    DWORD capacity = 0;
    void Reserve(DWORD size);
  };

  // Whether writes to `handle` may be made behind: a disk file, and a thread to write it.
  bool Behind(HANDLE handle);
  // The thread's job: the write in flight.
  void WriteBehindOnce();
  static void WriteBehindOf(void* write_behind);

  WindowsReadAhead& read_ahead_;
  // The write in flight (its error set by the thread, read once it is awaited).
  HANDLE writing_ = INVALID_HANDLE_VALUE;
  DWORD size_ = 0;
  DWORD error_ = 0;
  Block in_flight_;  // the bytes the thread writes
  Block next_;       // the bytes of the next write, copied while the last one is written
  HANDLE disk_file_ = INVALID_HANDLE_VALUE;  // the handle last found to be a disk file's
  std::vector<Failure> failures_;
  // Last, so that it ends before what its job uses.
  WindowsWorker worker_{&WindowsWriteBehind::WriteBehindOf, this};
};

}  // namespace board
