#pragma once

#include <string_view>

#include "file_system.h"

namespace board {

// An exclusive lock on a directory, held from Acquire until the object goes away. Processes
// that lock the same directory this way run their locked steps one at a time; how the lock
// is kept is the platform's (FileSystem::HoldLock).
class DirectoryLock {
 public:
  // Locks the directory, waiting while another process holds it. Held() tells whether it
  // worked.
  [[nodiscard]] static DirectoryLock Acquire(FileSystem& files, std::string_view directory);

  DirectoryLock(DirectoryLock&& other) noexcept;
  DirectoryLock& operator=(DirectoryLock&& other) noexcept;
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  // Releases the lock.
  ~DirectoryLock();

  // True while the lock is held.
  [[nodiscard]] bool Held() const { return lock_ >= 0; }

 private:
  DirectoryLock(FileSystem* files, int lock) : files_(files), lock_(lock) {}
  void Release();

  FileSystem* files_ = nullptr;
  int lock_ = -1;
};

}  // namespace board
