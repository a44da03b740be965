// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "linux_calls.h"

namespace board {

// Linux calls that pass every call on to other Linux calls: the base of a layer over them
// that changes only a few.
class ForwardingLinuxCalls : public LinuxCalls {
 public:
  // Passes every call on to `inner`.
  explicit ForwardingLinuxCalls(LinuxCalls& inner) : inner_(inner) {}

  // Arguments and result pass through unchanged, error included. A layer that overrides this call
  // still has OpenToClaim and OpenDirectory going straight to `inner_`, as they do not come
  // through here.
  LinuxResult<int> Open(const std::string& path, Access access, Creation creation) override {
    return inner_.Open(path, access, creation);
  }
  LinuxResult<int> OpenToClaim(const std::string& path) override {
    return inner_.OpenToClaim(path);
  }
  // The copy is made by the inner calls. A layer that keeps notes per descriptor must override
  // this too, or it will not know the new number.
  LinuxResult<int> Duplicate(int fd) override { return inner_.Duplicate(fd); }
  int Truncate(int fd, int64_t size) override { return inner_.Truncate(fd, size); }
  uint32_t EffectiveUser() override { return inner_.EffectiveUser(); }
  LinuxResult<int> OpenDirectory(const std::string& path) override {
    return inner_.OpenDirectory(path);
  }
  LinuxResult<size_t> Read(int fd, void* buffer, size_t size) override {
    return inner_.Read(fd, buffer, size);
  }
  // Forwarded apart from Read, so a layer that changes what is read has to override both.
  LinuxResult<size_t> ReadAt(int fd, void* buffer, size_t size, int64_t offset) override {
    return inner_.ReadAt(fd, buffer, size, offset);
  }
  // Write, WriteGathered and CopyRange each reach the inner calls on their own. A layer that
  // counts or fails writes must override all three, or data passes it by the other two.
  LinuxResult<size_t> Write(int fd, const void* buffer, size_t size) override {
    return inner_.Write(fd, buffer, size);
  }
  LinuxResult<size_t> WriteGathered(int fd, const WritePiece* pieces, size_t count) override {
    return inner_.WriteGathered(fd, pieces, count);
  }
  LinuxResult<size_t> CopyRange(int from, int64_t offset, int to, size_t size) override {
    return inner_.CopyRange(from, offset, to, size);
  }
  LinuxResult<int64_t> Seek(int fd, int64_t offset, SeekFrom from) override {
    return inner_.Seek(fd, offset, from);
  }
  int Close(int fd) override { return inner_.Close(fd); }
  int Sync(int fd) override { return inner_.Sync(fd); }
  // Returns nothing, so a layer cannot report a failure from here; Sync is the call with a result.
  void StartWriteBack(int fd) override { inner_.StartWriteBack(fd); }
  LinuxResult<LinuxStatus> StatusOf(int fd) override { return inner_.StatusOf(fd); }
  LinuxResult<LinuxStatus> Status(const std::string& path, LinkHandling links) override {
    return inner_.Status(path, links);
  }
  int ChangePermissions(int fd, uint32_t permissions) override {
    return inner_.ChangePermissions(fd, permissions);
  }
  int ChangeOwner(int fd, uint32_t owner, uint32_t group) override {
    return inner_.ChangeOwner(fd, owner, group);
  }
  int Unlink(const std::string& path) override { return inner_.Unlink(path); }
  int Rename(const std::string& from, const std::string& to, RenameMode mode) override {
    return inner_.Rename(from, to, mode);
  }
  int Link(const std::string& from, const std::string& to) override {
    return inner_.Link(from, to);
  }
  LinuxResult<std::vector<std::string>> ListDirectory(const std::string& path) override {
    return inner_.ListDirectory(path);
  }
  int LockExclusive(int fd, LockWait wait) override { return inner_.LockExclusive(fd, wait); }
  int TakeWriteLease(int fd) override { return inner_.TakeWriteLease(fd); }
  int ReleaseLease(int fd) override { return inner_.ReleaseLease(fd); }
  LinuxResult<LeaseState> LeaseStateOf(int fd) override { return inner_.LeaseStateOf(fd); }
  // The inner calls do the whole search. Calls they make among themselves do not return to the
  // overrides of this object.
  LinuxResult<HolderSearch> FindOtherHolders(const LinuxStatus& file) override {
    return inner_.FindOtherHolders(file);
  }
  LinuxResult<std::string> RealPath(const std::string& path) override {
    return inner_.RealPath(path);
  }

 protected:
  // Held by reference and not owned: the inner calls must outlive this object. Protected, so that
  // a derived layer can do its own part and then call the inner version.
  LinuxCalls& inner_;
};

}  // namespace board
