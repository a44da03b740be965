// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "files/replacer.h"

namespace board {

class WindowsReadAhead;
class WindowsWriteBehind;

// The layer's file system on Windows and the replacements beside it: channels on Win32 handles
// whose share modes come from the DOS mode byte's sharing field, each Win32 error mapped to its
// DOS number once, here. One object for both, as a claim's handle is one of the file system's
// and every replacement first awaits the writes made behind.
class WindowsFileSystem : public FileSystem, public Replacer {
 public:
  WindowsFileSystem();
  ~WindowsFileSystem() override;
  WindowsFileSystem(const WindowsFileSystem&) = delete;
  WindowsFileSystem& operator=(const WindowsFileSystem&) = delete;

  SysResult<int> Open(const std::string& path, Access access, Sharing sharing,
                      Creation creation) override;
  SysResult<size_t> Read(int handle, void* buffer, size_t size) override;
  SysResult<size_t> Write(int handle, const void* buffer, size_t size) override;
  SysResult<int64_t> Seek(int handle, int64_t offset, SeekFrom from) override;
  DosErrorNumber Close(int handle) override;
  DosErrorNumber Sync(int handle) override;
  SysResult<FileStatus> StatusOf(int handle) override;
  SysResult<FileStatus> Status(const std::string& path, LinkHandling links) override;
  // The status without the volume, which wine answers slowly (see StatusWithoutVolume).
  SysResult<FileStatus> StatusForKind(const std::string& path, LinkHandling links) override;
  DosErrorNumber Unlink(const std::string& path) override;
  DosErrorNumber Rename(const std::string& from, const std::string& to, RenameMode mode) override;
  SysResult<std::vector<std::string>> ListDirectory(const std::string& path) override;
  SysResult<std::string> RealPath(const std::string& path) override;
  // FindFirstFileW and FindNextFileW over the name, as Windows matches it (windows_wildcards.cc).
  SysResult<std::vector<std::string>> ExpandWildcards(const std::string& name) override;

  TemporaryResult ReplaceByTemporary(const std::string& temporary,
                                     const std::string& target) override;
  AttemptResult AttemptReplacement(const ReplacementPaths& paths,
                                   const FileIdentity& scanned) override;
  SysResult<int> ClaimFile(const std::string& path, LockWait wait) override;
  void ReleaseClaim(int lock) override;

 private:
  // A file this process claimed: its name, the claim's handle number and its volume.
  struct Claim {
    std::string path;
    int lock = -1;
    uint64_t volume = 0;
  };

  // The claim on `path`, if this process holds one.
  [[nodiscard]] const Claim* ClaimOn(const std::string& path) const;
  // Opens the claimed file itself through its claim's handle, emptied for kEmptyExisting.
  SysResult<int> OpenClaimed(const Claim& claim, Creation creation);

  // The claims this process holds, which its opens of their names go through.
  std::vector<Claim> claims_;
  // Reads of a disk file a block ahead (windows_read_ahead.h).
  std::unique_ptr<WindowsReadAhead> read_ahead_;
  // Large writes of a disk file made on a thread (windows_write_behind.h).
  std::unique_ptr<WindowsWriteBehind> write_behind_;
};

}  // namespace board
