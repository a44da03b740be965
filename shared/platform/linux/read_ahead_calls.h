// SPDX-License-Identifier: MIT
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "files/read_ahead_block.h"
#include "forwarding_linux_calls.h"

namespace board {

// Linux calls that read a regular file one block ahead, on a thread of their own, while the
// caller works on the block it has: the kernel's copy of the next block then overlaps with that
// work and with the writes of the copy. Only reads of kSmallestRead bytes or more start it.
// The bytes read ahead go to the next read only if it comes at the position they were read
// from; any other call on the descriptor, and any write, lock or lease of the same file, drops
// them first (a read after a lock must see what was written before it).
// What a read ahead did not get (the end of the file, an error) is read again when asked for,
// so every read gives what a read made at that moment could have given.
class ReadAheadCalls : public ForwardingLinuxCalls {
 public:
  // The smallest read that is read ahead of: a short file never starts the thread.
  static constexpr size_t kSmallestRead = 256 * 1024;

  // Passes every call on to `inner`, which must take calls from two threads.
  explicit ReadAheadCalls(LinuxCalls& inner) : ForwardingLinuxCalls(inner) {}
  ~ReadAheadCalls() override;
  ReadAheadCalls(const ReadAheadCalls&) = delete;
  ReadAheadCalls& operator=(const ReadAheadCalls&) = delete;

  LinuxResult<size_t> Read(int fd, void* buffer, size_t size) override;
  LinuxResult<size_t> Write(int fd, const void* buffer, size_t size) override;
  LinuxResult<size_t> WriteGathered(int fd, const WritePiece* pieces, size_t count) override;
  LinuxResult<size_t> CopyRange(int from, int64_t offset, int to, size_t size) override;
  int Truncate(int fd, int64_t size) override;
  LinuxResult<int64_t> Seek(int fd, int64_t offset, SeekFrom from) override;
  int Close(int fd) override;
  int LockExclusive(int fd, LockWait wait) override;
  int TakeWriteLease(int fd) override;

 private:
  // The descriptor read ahead of and its file; while `pending`, a read of `asked` bytes
  // behind those block_ holds.
  struct Ahead {
    int fd = -1;
    uint64_t device = 0;
    uint64_t inode = 0;
    size_t asked = 0;
    bool pending = false;
    bool reading = false;
  };

  // Waits for the read ahead in flight to end; `lock` holds mutex_.
  void AwaitAhead(std::unique_lock<std::mutex>& lock);
  // Forgets what was read ahead of `fd`, once no read of it is in flight.
  void Drop(int fd);
  // Drops what was read ahead of the file `fd` writes to, whichever descriptor read it.
  void DropFileOf(int fd);
  // Gives the next bytes at `fd`'s position from the block, moving the position past them.
  [[nodiscard]] LinuxResult<size_t> TakeAhead(int fd, char* buffer, size_t size);
  // Asks the thread to read `size` bytes of `fd` after those the block has.
  void StartAhead(int fd, size_t size);
  // Starts the thread that reads ahead: false when it cannot be had.
  bool StartWorker();
  // The thread's loop: each read asked for, until the calls end.
  void Work();
  static void* WorkOf(void* calls);

  std::mutex mutex_;
  std::condition_variable changed_;
  pthread_t worker_{};
  int worker_process_ = 0;  // the process that started the thread
  enum class Worker { kNone, kRunning, kUnavailable } worker_state_ = Worker::kNone;
  bool stopping_ = false;
  Ahead ahead_;
  ReadAheadBlock block_;
};

}  // namespace board
