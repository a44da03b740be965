#include "directory_lock.h"

#include <string>

#include "dos_names.h"

namespace board {

DirectoryLock DirectoryLock::Acquire(FileSystem& files, std::string_view directory) {
  const ResolvedName resolved = ResolveDosName(files, directory);
  const SysResult<int> held = files.HoldLock(resolved.path);
  return DirectoryLock(&files, held.ok() ? held.value : -1);
}

DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept
    : files_(other.files_), lock_(other.lock_) {
  other.lock_ = -1;
}

DirectoryLock& DirectoryLock::operator=(DirectoryLock&& other) noexcept {
  if (this != &other) {
    Release();
    files_ = other.files_;
    lock_ = other.lock_;
    other.lock_ = -1;
  }
  return *this;
}

DirectoryLock::~DirectoryLock() { Release(); }

void DirectoryLock::Release() {
  if (lock_ >= 0) files_->ReleaseLock(lock_);
  lock_ = -1;
}

}  // namespace board
