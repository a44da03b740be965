// SPDX-License-Identifier: MIT
#include "read_ahead_calls.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>

namespace board {

ReadAheadCalls::~ReadAheadCalls() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  // A forked child has no such thread to wait for.
  if (worker_state_ == Worker::kRunning && getpid() == worker_process_) {
    pthread_join(worker_, nullptr);
  }
}

void ReadAheadCalls::AwaitAhead(std::unique_lock<std::mutex>& lock) {
  changed_.wait(lock, [this] { return !ahead_.pending; });
}

void ReadAheadCalls::Drop(int fd) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (ahead_.fd != fd) return;
  AwaitAhead(lock);
  ahead_ = Ahead{};
}

void ReadAheadCalls::DropFileOf(int fd) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (ahead_.fd == -1) return;
  }
  if (fd != ahead_.fd) {
    // Another descriptor may be of the file read ahead too: a new one, or a duplicate.
    const LinuxResult<LinuxStatus> written = inner_.StatusOf(fd);
    if (written.ok() &&
        (written.value.device != ahead_.device || written.value.inode != ahead_.inode)) {
      return;
    }
  }
  Drop(ahead_.fd);
}

LinuxResult<size_t> ReadAheadCalls::TakeAhead(int fd, char* buffer, size_t size) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (ahead_.fd != fd) return {0, 0};
  AwaitAhead(lock);
  const LinuxResult<int64_t> at = inner_.Seek(fd, 0, SeekFrom::kCurrent);
  if (!at.ok() || at.value != block_.Offset()) {
    // The position moved another way (a duplicate's read): the block is of another place.
    ahead_ = Ahead{};
    return {0, 0};
  }
  const size_t taken = std::min(size, block_.Have());
  if (taken == 0) return {0, 0};
  const LinuxResult<int64_t> moved =
      inner_.Seek(fd, block_.Offset() + static_cast<int64_t>(taken), SeekFrom::kStart);
  if (!moved.ok()) {
    ahead_ = Ahead{};
    return {0, moved.error};
  }
  return {block_.Take(buffer, taken), 0};
}

LinuxResult<size_t> ReadAheadCalls::Read(int fd, void* buffer, size_t size) {
  if (size < kSmallestRead) {
    Drop(fd);
    return inner_.Read(fd, buffer, size);
  }
  auto* bytes = static_cast<char*>(buffer);
  const LinuxResult<size_t> taken = TakeAhead(fd, bytes, size);
  if (!taken.ok()) return taken;
  size_t read = taken.value;
  if (read < size) {
    const LinuxResult<size_t> rest = inner_.Read(fd, bytes + read, size - read);
    if (!rest.ok()) {
      Drop(fd);
      // As a short read: the error comes again with the next read.
      if (read > 0) return {read, 0};
      return rest;
    }
    read += rest.value;
    std::unique_lock<std::mutex> lock(mutex_);
    if (ahead_.fd == fd) block_.Passed(rest.value);
  }
  // A short read found the end: a file read whole by one read (most are) never starts the
  // thread, and one that grows is read ahead again once a read comes back full.
  if (read == size) StartAhead(fd, size);
  return {read, 0};
}

void ReadAheadCalls::StartAhead(int fd, size_t size) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (ahead_.fd != fd) {
    // One file at a time: the one read last. Only a regular file is read ahead of: a FIFO or
    // a device may block, or give each read's bytes only once.
    AwaitAhead(lock);
    ahead_ = Ahead{};
    const LinuxResult<LinuxStatus> status = inner_.StatusOf(fd);
    if (!status.ok() || status.value.kind != FileKind::kRegular) return;
    const LinuxResult<int64_t> at = inner_.Seek(fd, 0, SeekFrom::kCurrent);
    if (!at.ok()) return;
    ahead_.fd = fd;
    ahead_.device = status.value.device;
    ahead_.inode = status.value.inode;
    block_.StartAt(at.value);
  }
  if (block_.Have() >= size) return;
  block_.Reserve(size);
  if (worker_state_ == Worker::kNone) {
    lock.unlock();
    const bool started = StartWorker();
    lock.lock();
    if (!started) return;
  }
  if (worker_state_ != Worker::kRunning) return;
  ahead_.asked = size - block_.Have();
  ahead_.pending = true;
  lock.unlock();
  changed_.notify_all();
}

bool ReadAheadCalls::StartWorker() {
  // The thread takes no signals: they stay with the program's own thread.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  const int error = pthread_create(&worker_, nullptr, &ReadAheadCalls::WorkOf, this);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  const std::lock_guard<std::mutex> lock(mutex_);
  worker_state_ = error == 0 ? Worker::kRunning : Worker::kUnavailable;
  worker_process_ = getpid();
  return error == 0;
}

void* ReadAheadCalls::WorkOf(void* calls) {
  static_cast<ReadAheadCalls*>(calls)->Work();
  return nullptr;
}

void ReadAheadCalls::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || (ahead_.pending && !ahead_.reading); });
    if (stopping_) return;
    ahead_.reading = true;
    const int fd = ahead_.fd;
    char* into = block_.End();
    const size_t size = ahead_.asked;
    const int64_t offset = block_.Offset() + static_cast<int64_t>(block_.Have());
    lock.unlock();
    const LinuxResult<size_t> got = inner_.ReadAt(fd, into, size, offset);
    lock.lock();
    // A failed read ahead is read again when asked for, and gives its error then.
    if (got.ok()) block_.Added(got.value);
    ahead_.reading = false;
    ahead_.pending = false;
    changed_.notify_all();
  }
}

LinuxResult<size_t> ReadAheadCalls::Write(int fd, const void* buffer, size_t size) {
  DropFileOf(fd);
  return inner_.Write(fd, buffer, size);
}

LinuxResult<size_t> ReadAheadCalls::WriteGathered(int fd, const WritePiece* pieces, size_t count) {
  DropFileOf(fd);
  return inner_.WriteGathered(fd, pieces, count);
}

LinuxResult<size_t> ReadAheadCalls::CopyRange(int from, int64_t offset, int to, size_t size) {
  DropFileOf(to);
  return inner_.CopyRange(from, offset, to, size);
}

int ReadAheadCalls::Truncate(int fd, int64_t size) {
  DropFileOf(fd);
  return inner_.Truncate(fd, size);
}

int ReadAheadCalls::LockExclusive(int fd, LockWait wait) {
  DropFileOf(fd);
  return inner_.LockExclusive(fd, wait);
}

int ReadAheadCalls::TakeWriteLease(int fd) {
  DropFileOf(fd);
  return inner_.TakeWriteLease(fd);
}

LinuxResult<int64_t> ReadAheadCalls::Seek(int fd, int64_t offset, SeekFrom from) {
  Drop(fd);
  return inner_.Seek(fd, offset, from);
}

int ReadAheadCalls::Close(int fd) {
  // The thread may be reading the descriptor: its number must not be reused meanwhile.
  Drop(fd);
  return inner_.Close(fd);
}

}  // namespace board
