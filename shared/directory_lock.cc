#include "directory_lock.h"

#include <string>

#include "dos_names.h"

namespace board {

DirectoryLock DirectoryLock::Acquire(FileSystem& files, std::string_view directory) {
  const ResolvedName resolved = ResolveDosName(files, directory);
  const SysResult<int> opened = files.OpenDirectory(resolved.path);
  if (!opened.ok()) return DirectoryLock(&files, -1);
  if (files.LockExclusive(opened.value) != 0) {
    (void)files.Close(opened.value);
    return DirectoryLock(&files, -1);
  }
  return DirectoryLock(&files, opened.value);
}

DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept
    : files_(other.files_), fd_(other.fd_) {
  other.fd_ = -1;
}

DirectoryLock& DirectoryLock::operator=(DirectoryLock&& other) noexcept {
  if (this != &other) {
    Release();
    files_ = other.files_;
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

DirectoryLock::~DirectoryLock() { Release(); }

void DirectoryLock::Release() {
  // Closing the only descriptor of the open directory releases its lock.
  if (fd_ >= 0) (void)files_->Close(fd_);
  fd_ = -1;
}

}  // namespace board
