// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "files/file_system.h"
#include "files/replacer.h"
#include "linux_calls.h"

namespace board {

// The layer's file system on Linux and the replacements beside it: the seams' operations over
// Linux calls, each errno value mapped to its DOS error number once, here. One object for
// both, as the file system's opens of a claimed name go through the claim's descriptor.
class LinuxFileSystem : public FileSystem, public Replacer {
 public:
  explicit LinuxFileSystem(LinuxCalls& calls) : calls_(calls) {}

  SysResult<int> Open(const std::string& path, Access access, Sharing sharing,
                      Creation creation) override;
  SysResult<size_t> Read(int handle, void* buffer, size_t size) override;
  SysResult<size_t> Write(int handle, const void* buffer, size_t size) override;
  SysResult<size_t> WriteGathered(int handle, const WritePiece* pieces, size_t count) override;
  SysResult<size_t> CopyRange(int from, int64_t offset, int to, size_t size) override;
  SysResult<int64_t> Seek(int handle, int64_t offset, SeekFrom from) override;
  DosErrorNumber Close(int handle) override;
  DosErrorNumber Sync(int handle) override;
  SysResult<FileStatus> StatusOf(int handle) override;
  SysResult<FileStatus> Status(const std::string& path, LinkHandling links) override;
  DosErrorNumber Unlink(const std::string& path) override;
  DosErrorNumber Rename(const std::string& from, const std::string& to, RenameMode mode) override;
  SysResult<std::vector<std::string>> ListDirectory(const std::string& path) override;
  SysResult<std::string> RealPath(const std::string& path) override;

  TemporaryResult ReplaceByTemporary(const std::string& temporary,
                                     const std::string& target) override;
  AttemptResult AttemptReplacement(const ReplacementPaths& paths,
                                   const FileIdentity& scanned) override;
  SysResult<int> ClaimFile(const std::string& path, LockWait wait) override;
  void ReleaseClaim(int lock) override;

 private:
  // A write this large starts the disk writing the file's changed data (StartWriteBack).
  static constexpr size_t kWriteBackBlock = 256 * 1024;
  // After a write of `written` bytes through `handle`.
  void WroteBlock(int handle, const LinuxResult<size_t>& written);
  // A working file this process holds the claim on: opens of its name for writing reach the
  // claimed file through the claim's descriptor, never through the name.
  struct Claim {
    std::string path;
    int fd = -1;
  };

  // The claim's descriptor for `path`, or -1.
  int ClaimedDescriptor(const std::string& path) const;

  LinuxCalls& calls_;
  std::vector<Claim> claims_;
};

// The DOS error number of a failed write: a full disk, a file too large or a spent quota
// all mean that the disk is full, as a short write does under DOS.
[[nodiscard]] DosErrorNumber DosWriteErrorFromLinux(int linux_error);

}  // namespace board
