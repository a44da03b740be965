// SPDX-License-Identifier: MIT
#include "file_holder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace board {

namespace {

// Holds a file from a forked child, so that the hold belongs to another process. The child takes
// the hold, answers 'y' or 'n' on one pipe, then blocks reading the other. The constructor waits
// for that answer, and LetGo closes the release pipe and reaps the child.
[[noreturn]] void HoldAndWait(const std::string& path, Hold hold, int ready, int release) {
  // The group changes first: once the user is no longer root, setgid would be refused.
  if (hold == Hold::kOtherUser && (setgid(kNobodyUser) != 0 || setuid(kNobodyUser) != 0)) {
    _exit(1);
  }
  const bool writes = hold == Hold::kWrite || hold == Hold::kPosixLock || hold == Hold::kOfdLock;
  const int fd = open(path.c_str(), writes ? O_RDWR : O_RDONLY);
  bool ok = fd >= 0;
  // The zeroed start and length make the lock cover the whole file, and F_OFD_SETLK requires l_pid
  // to be 0.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (ok && hold == Hold::kPosixLock) ok = fcntl(fd, F_SETLK, &lock) == 0;
  if (ok && hold == Hold::kOfdLock) ok = fcntl(fd, F_OFD_SETLK, &lock) == 0;
  if (ok && hold == Hold::kFlock) ok = flock(fd, LOCK_SH) == 0;
  if (ok && hold == Hold::kMemoryMap) {
    // Only the mapping holds the file: the descriptor is closed.
    ok = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0) != MAP_FAILED;
    close(fd);
  }
  const char answer = ok ? 'y' : 'n';
  if (write(ready, &answer, 1) != 1) _exit(1);
  char byte = 0;
  // The parent closes its end to let go.
  while (read(release, &byte, 1) > 0) {
  }
  _exit(0);
}

}  // namespace

FileHolder::FileHolder(const std::string& path, Hold hold) {
  int ready[2];
  int release[2];
  if (pipe2(ready, O_CLOEXEC) != 0) return;
  if (pipe2(release, O_CLOEXEC) != 0) {
    close(ready[0]);
    close(ready[1]);
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    close(ready[0]);
    // Were the child to keep this write end, its own read would never see the pipe close.
    close(release[1]);
    HoldAndWait(path, hold, ready[1], release[0]);
  }
  // With the parent's copy closed, a child that exits without answering ends the read below
  // instead of leaving it blocked.
  close(ready[1]);
  close(release[0]);
  release_ = release[1];
  char answer = 0;
  held_ = pid_ > 0 && read(ready[0], &answer, 1) == 1 && answer == 'y';
  close(ready[0]);
}

void FileHolder::LetGo() {
  if (pid_ <= 0) return;
  close(release_);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace board
