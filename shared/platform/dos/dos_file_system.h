// SPDX-License-Identifier: MIT
#pragma once

// The layer's file system on DOS: INT 21h handles with the real open-mode byte, DOS error
// numbers as DOS gives them, find-first in a transfer area of our own, names as DOS takes
// them, and the two replacements in an order that survives a stop at any point.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "critical_error.h"
#include "dos_calls.h"
#include "files/file_system.h"
#include "files/replacer.h"

namespace board::dos {

// FileSystem over INT 21h. Sharing requests need DOS 3; under DOS 2 they are refused with
// error 1, as DOS 2 has no sharing.
class DosFileSystem final : public FileSystem {
 public:
  // Reads the DOS version once, for the sharing rule and the commit call.
  DosFileSystem();

  SysResult<int> Open(const std::string& path, Access access, Sharing sharing,
                      Creation creation) override;
  SysResult<size_t> Read(int handle, void* buffer, size_t size) override;
  SysResult<size_t> Write(int handle, const void* buffer, size_t size) override;
  SysResult<int64_t> Seek(int handle, int64_t offset, SeekFrom from) override;
  DosErrorNumber Close(int handle) override;
  // Commits the file (68h, DOS 3.3); earlier versions write through on close.
  DosErrorNumber Sync(int handle) override;
  SysResult<FileStatus> StatusOf(int handle) override;
  // Find-first with directories included: the kind, size and time DOS keeps.
  SysResult<FileStatus> Status(const std::string& path, LinkHandling links) override;
  DosErrorNumber Unlink(const std::string& path) override;
  DosErrorNumber Rename(const std::string& from, const std::string& to, RenameMode mode) override;
  SysResult<std::vector<std::string>> ListDirectory(const std::string& path) override;
  // Find-first and find-next (4Eh, 4Fh) over the name as DOS matches it.
  SysResult<std::vector<std::string>> ExpandWildcards(const std::string& name) override;
  // The name DOS makes of it (60h).
  SysResult<std::string> RealPath(const std::string& path) override;
  void EnterHelperCall() override;
  void LeaveHelperCall() override;
  [[nodiscard]] std::string_view TextLineEnd() const override { return "\r\n"; }

 private:
  // A find-first of one name into our own transfer area.
  DosErrorNumber Find(const std::string& path, uint16_t mask);
  // The error of a DOS call in a helper frame: a critical error noted meanwhile wins.
  DosErrorNumber Checked(DosErrorNumber error);

  DosVersion version_{};
  FindBuffer find_{};
  // The critical-error handler, in force only during a whole-file helper call.
  std::optional<CriticalErrorFrame> helper_frame_;
};

// Replacer over INT 21h: the claims, and the two replacements in an order that survives a stop
// at any point (dos_replacement.h), each closing the claim on its working file first.
class DosReplacer final : public Replacer {
 public:
  DosReplacer() = default;
  DosReplacer(const DosReplacer&) = delete;
  DosReplacer& operator=(const DosReplacer&) = delete;

  TemporaryResult ReplaceByTemporary(const std::string& temporary,
                                     const std::string& target) override;
  AttemptResult AttemptReplacement(const ReplacementPaths& paths,
                                   const FileIdentity& scanned) override;
  // The file opened (made when missing, never emptied) with its first byte locked (5Ch):
  // SHARE refuses the lock while another process holds it; without SHARE (error 1) DOS runs
  // one program at a time and there is nobody to wait for.
  SysResult<int> ClaimFile(const std::string& path, LockWait wait) override;
  // Closes the claim's handle, unless a replacement closed it already.
  void ReleaseClaim(int lock) override;

 private:
  // Closes the claim on the file `path` names, if this run holds one: SHARE refuses to rename
  // a file while any handle is open on it, the holder's own included.
  void CloseClaimOn(const std::string& path);

  // The claims held: their handles and full names.
  struct Claim {
    int handle;
    std::string full_name;
  };
  std::vector<Claim> claims_;
};

// The DOS error number for what the critical-error handler noted: sharing and lock
// violations under DOS 3 as the layer's own numbers 31 and 30, every other device fault as
// drive not ready (21) or write fault (29).
[[nodiscard]] DosErrorNumber CriticalErrorNumber(uint8_t code, uint16_t extended_error);

}  // namespace board::dos
