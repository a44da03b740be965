// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "files/replacer.h"

namespace board {

// A file system and its replacer that pass every call on to other ones, except the calls a
// test chose to fail, to cut short or to answer itself. Calls are counted per operation.
class FaultInjectingFileSystem : public FileSystem, public Replacer {
 public:
  // The operations of the FileSystem and Replacer seams, one per member function.
  enum class Operation {
    kOpen,
    kRead,
    kWrite,
    kSeek,
    kClose,
    kSync,
    kStatusOf,
    kStatus,
    kUnlink,
    kRename,
    kListDirectory,
    kRealPath,
    kExpandWildcards,
    kReplaceByTemporary,
    kAttemptReplacement,
    kClaimFile,
    kReleaseClaim,
  };
  static constexpr size_t kOperations = static_cast<size_t>(Operation::kReleaseClaim) + 1;

  explicit FaultInjectingFileSystem(FileSystem& inner = RealFileSystem(),
                                    Replacer& inner_replacer = RealReplacer());

  // Makes the `nth` call of `operation` from now on (1 for the next one) fail with the DOS
  // error number `error` without reaching the inner file system. A failed Close still
  // closes the handle, as the platforms do.
  void FailCall(Operation operation, int nth, DosErrorNumber error);
  // Makes the `nth` write from now on write at most `bytes_accepted` bytes.
  void ShortWrite(int nth, size_t bytes_accepted);
  // Makes the `nth` write from now on report every byte written and write none, as a DOS
  // drive does whose disk filled behind its cache.
  void LoseWrite(int nth) { lost_writes_.push_back(Calls(Operation::kWrite) + nth); }
  // Makes the `nth` AttemptReplacement from now on end in `outcome` without reaching the inner
  // file system, as when another opener holds the listing.
  void AnswerAttempt(int nth, AttemptOutcome outcome);
  // Every AttemptReplacement that reaches the inner file system from now on says that it could
  // not see every opener, as a process that may not look into other users' processes.
  void HideOtherHolders() { holders_ = HoldersSeen::kNotAll; }
  // Wildcards from now on are expanded as DOS and Windows do (the inner file system's
  // directory read and matched without regard to case), not left to a shell.
  void ExpandWildcardsItself() { expands_wildcards_ = true; }
  // The sharing the last Open asked for.
  [[nodiscard]] Sharing LastSharing() const { return last_sharing_; }
  // How many calls of `operation` were made so far, failed ones included.
  [[nodiscard]] int Calls(Operation operation) const;
  // Runs `hook` at the start of every call, before it is counted or passed on (a test can
  // end the process there, or act as another process would at that moment).
  void BeforeEachCall(std::function<void(Operation)> hook);

  SysResult<int> Open(const std::string& path, Access access, Sharing sharing,
                      Creation creation) override;
  SysResult<size_t> Read(int handle, void* buffer, size_t size) override;
  SysResult<size_t> Write(int handle, const void* buffer, size_t size) override;
  SysResult<int64_t> Seek(int handle, int64_t offset, SeekFrom from) override;
  DosErrorNumber Close(int handle) override;
  DosErrorNumber Sync(int handle) override;
  SysResult<FileStatus> StatusOf(int handle) override;
  SysResult<FileStatus> Status(const std::string& path, LinkHandling links) override;
  // Counted and failed as a Status call.
  SysResult<FileStatus> StatusForKind(const std::string& path, LinkHandling links) override;
  DosErrorNumber Unlink(const std::string& path) override;
  DosErrorNumber Rename(const std::string& from, const std::string& to, RenameMode mode) override;
  SysResult<std::vector<std::string>> ListDirectory(const std::string& path) override;
  SysResult<std::string> RealPath(const std::string& path) override;
  SysResult<std::vector<std::string>> ExpandWildcards(const std::string& name) override;
  void EnterHelperCall() override;
  void LeaveHelperCall() override;
  [[nodiscard]] std::string_view TextLineEnd() const override { return inner_.TextLineEnd(); }

  TemporaryResult ReplaceByTemporary(const std::string& temporary,
                                     const std::string& target) override;
  AttemptResult AttemptReplacement(const ReplacementPaths& paths,
                                   const FileIdentity& scanned) override;
  SysResult<int> ClaimFile(const std::string& path, LockWait wait) override;
  void ReleaseClaim(int lock) override;
  // Whether a whole-file helper call is in progress (between Enter and Leave).
  [[nodiscard]] bool InHelperCall() const { return in_helper_call_; }

 private:
  struct Fault {
    Operation operation;
    int call;  // the absolute call number it fires on
    DosErrorNumber error;
  };
  struct Cut {
    int call;
    size_t bytes_accepted;
  };
  struct Answer {
    int call;
    AttemptOutcome outcome;
  };

  // Counts a call and returns the error to fail it with, or kNone to pass it on.
  DosErrorNumber Count(Operation operation);

  FileSystem& inner_;
  Replacer& inner_replacer_;
  std::array<int, kOperations> calls_{};
  std::vector<Fault> faults_;
  std::vector<Cut> cuts_;
  std::vector<int> lost_writes_;  // absolute call numbers
  std::vector<Answer> answers_;
  std::function<void(Operation)> hook_;
  Sharing last_sharing_ = Sharing::kCompatibility;
  bool in_helper_call_ = false;
  bool expands_wildcards_ = false;
  HoldersSeen holders_ = HoldersSeen::kAll;
};

}  // namespace board
