// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "linux_calls.h"

namespace board {

// Linux calls that pass each call on to other Linux calls, except the calls a test chose to
// fail or to cut short. Calls are counted per operation.
class FaultInjectingLinuxCalls : public LinuxCalls {
 public:
  // The calls of the Linux backend, one per member function.
  enum class Operation {
    kOpen,
    kOpenToClaim,
    kDuplicate,
    kTruncate,
    kOpenDirectory,
    kRead,
    kWrite,
    kSeek,
    kClose,
    kSync,
    kStatusOf,
    kStatus,
    kChangePermissions,
    kChangeOwner,
    kUnlink,
    kRename,
    kLink,
    kListDirectory,
    kLockExclusive,
    kTakeWriteLease,
    kReleaseLease,
    kLeaseStateOf,
    kFindOtherHolders,
    kRealPath,
  };
  static constexpr size_t kOperations = static_cast<size_t>(Operation::kRealPath) + 1;

  explicit FaultInjectingLinuxCalls(LinuxCalls& inner = RealLinuxCalls());

  // Makes the `nth` call of `operation` from now on (1 for the next one) fail with the
  // platform error `error` without reaching the inner file system. A failed Close still
  // closes the descriptor, as the platform does.
  void FailCall(Operation operation, int nth, int error);
  // Makes the `nth` write from now on write at most `bytes_accepted` bytes. A gathered write
  // and a copied range are writes (kWrite) too.
  void ShortWrite(int nth, size_t bytes_accepted);
  // How many calls of `operation` were made so far, failed ones included.
  [[nodiscard]] int Calls(Operation operation) const;
  // Runs `hook` at the start of every call, before it is counted or passed on (a test can
  // end the process there, or act as another process would at that moment).
  void BeforeEachCall(std::function<void(Operation)> hook);

  LinuxResult<int> Open(const std::string& path, Access access, Creation creation) override;
  LinuxResult<int> OpenToClaim(const std::string& path) override;
  LinuxResult<int> Duplicate(int fd) override;
  int Truncate(int fd, int64_t size) override;
  uint32_t EffectiveUser() override { return inner_.EffectiveUser(); }
  LinuxResult<int> OpenDirectory(const std::string& path) override;
  LinuxResult<size_t> Read(int fd, void* buffer, size_t size) override;
  // Passed on uncounted: a thread that reads ahead calls it beside the test's own calls.
  LinuxResult<size_t> ReadAt(int fd, void* buffer, size_t size, int64_t offset) override {
    return inner_.ReadAt(fd, buffer, size, offset);
  }
  LinuxResult<size_t> Write(int fd, const void* buffer, size_t size) override;
  LinuxResult<size_t> WriteGathered(int fd, const WritePiece* pieces, size_t count) override;
  LinuxResult<size_t> CopyRange(int from, int64_t offset, int to, size_t size) override;
  LinuxResult<int64_t> Seek(int fd, int64_t offset, SeekFrom from) override;
  int Close(int fd) override;
  int Sync(int fd) override;
  // Passed on uncounted: it has no result to fail.
  void StartWriteBack(int fd) override { inner_.StartWriteBack(fd); }
  LinuxResult<LinuxStatus> StatusOf(int fd) override;
  LinuxResult<LinuxStatus> Status(const std::string& path, LinkHandling links) override;
  int ChangePermissions(int fd, uint32_t permissions) override;
  int ChangeOwner(int fd, uint32_t owner, uint32_t group) override;
  int Unlink(const std::string& path) override;
  int Rename(const std::string& from, const std::string& to, RenameMode mode) override;
  int Link(const std::string& from, const std::string& to) override;
  LinuxResult<std::vector<std::string>> ListDirectory(const std::string& path) override;
  int LockExclusive(int fd, LockWait wait) override;
  int TakeWriteLease(int fd) override;
  int ReleaseLease(int fd) override;
  LinuxResult<LeaseState> LeaseStateOf(int fd) override;
  LinuxResult<HolderSearch> FindOtherHolders(const LinuxStatus& file) override;
  LinuxResult<std::string> RealPath(const std::string& path) override;

 private:
  struct Fault {
    Operation operation;
    int call;  // the absolute call number it fires on
    int error;
  };
  struct Cut {
    int call;
    size_t bytes_accepted;
  };

  // Counts a call and returns the error to fail it with, or 0 to pass it on.
  int Count(Operation operation);

  LinuxCalls& inner_;
  std::array<int, kOperations> calls_{};
  std::vector<Fault> faults_;
  std::vector<Cut> cuts_;
  std::function<void(Operation)> hook_;
};

}  // namespace board
