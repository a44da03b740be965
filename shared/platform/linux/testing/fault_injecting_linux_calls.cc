// SPDX-License-Identifier: MIT
#include "fault_injecting_linux_calls.h"

#include <algorithm>
#include <utility>

namespace board {

// Wraps another set of Linux calls so that a test can make a chosen call fail or a chosen write
// come up short. A counted call first goes through Count, which runs the hook, advances that
// operation's counter and looks for a planned fault. An error found there is returned without
// reaching inner_, except in Close; otherwise the call is passed on. The three write methods share
// one counter and then look for a planned cut. Plans hold absolute call numbers, so one must be in
// place before its call is counted.
FaultInjectingLinuxCalls::FaultInjectingLinuxCalls(LinuxCalls& inner) : inner_(inner) {}

// The relative `nth` becomes an absolute number here: after 2 reads, nth 1 is stored as call 3. An
// nth of 0 or less names a call already counted, so it does not fire.
void FaultInjectingLinuxCalls::FailCall(Operation operation, int nth, int error) {
  faults_.push_back({operation, Calls(operation) + nth, error});
}

// Numbered on the shared kWrite counter, so a CopyRange or WriteGathered in between uses up a
// number as a Write does.
void FaultInjectingLinuxCalls::ShortWrite(int nth, size_t bytes_accepted) {
  cuts_.push_back({Calls(Operation::kWrite) + nth, bytes_accepted});
}

int FaultInjectingLinuxCalls::Calls(Operation operation) const {
  return calls_[static_cast<size_t>(operation)];
}

// One hook is kept: a second call replaces the first, and an empty function turns it off.
void FaultInjectingLinuxCalls::BeforeEachCall(std::function<void(Operation)> hook) {
  hook_ = std::move(hook);
}

int FaultInjectingLinuxCalls::Count(Operation operation) {
  // The hook runs before the counter moves, so Calls still gives the earlier total there, and a
  // FailCall with nth 1 made from the hook hits this very call. A counted call made on this object
  // by the hook runs the hook again.
  if (hook_) hook_(operation);
  const int call = ++calls_[static_cast<size_t>(operation)];
  for (const Fault& fault : faults_) {
    // The counter only grows, so a fault needs no removal once it has fired. With two faults on
    // the same call, the one added first wins; an error of 0 lets the call through.
    if (fault.operation == operation && fault.call == call) return fault.error;
  }
  return 0;
}

LinuxResult<int> FaultInjectingLinuxCalls::Open(const std::string& path, Access access,
                                                Creation creation) {
  // A failed open carries -1 as its descriptor, and the inner calls opened nothing, so there is
  // nothing to close.
  if (const int error = Count(Operation::kOpen)) return {-1, error};
  return inner_.Open(path, access, creation);
}

LinuxResult<int> FaultInjectingLinuxCalls::OpenToClaim(const std::string& path) {
  if (const int error = Count(Operation::kOpenToClaim)) return {-1, error};
  return inner_.OpenToClaim(path);
}

LinuxResult<int> FaultInjectingLinuxCalls::Duplicate(int fd) {
  if (const int error = Count(Operation::kDuplicate)) return {-1, error};
  return inner_.Duplicate(fd);
}

int FaultInjectingLinuxCalls::Truncate(int fd, int64_t size) {
  if (const int error = Count(Operation::kTruncate)) return error;
  return inner_.Truncate(fd, size);
}

LinuxResult<int> FaultInjectingLinuxCalls::OpenDirectory(const std::string& path) {
  if (const int error = Count(Operation::kOpenDirectory)) return {-1, error};
  return inner_.OpenDirectory(path);
}

LinuxResult<size_t> FaultInjectingLinuxCalls::Read(int fd, void* buffer, size_t size) {
  // On an injected fault the caller's buffer is left as it was.
  if (const int error = Count(Operation::kRead)) return {0, error};
  return inner_.Read(fd, buffer, size);
}

LinuxResult<size_t> FaultInjectingLinuxCalls::Write(int fd, const void* buffer, size_t size) {
  // A fault is looked at before a cut, so a write planned for both fails and writes nothing.
  if (const int error = Count(Operation::kWrite)) return {0, error};
  // Count has already advanced the counter, so this is the number of the present write, the same
  // number ShortWrite stored.
  const int call = Calls(Operation::kWrite);
  const auto cut =
      std::find_if(cuts_.begin(), cuts_.end(), [&](const Cut& c) { return c.call == call; });
  // A cut only lowers the size: with 4 accepted bytes, a write of 10 passes on 4 and a write of 3
  // stays 3. The caller gets the inner result for the smaller size.
  if (cut != cuts_.end()) size = std::min(size, cut->bytes_accepted);
  return inner_.Write(fd, buffer, size);
}

LinuxResult<size_t> FaultInjectingLinuxCalls::CopyRange(int from, int64_t offset, int to,
                                                        size_t size) {
  // Counted as kWrite, so a fault or cut planned for the next write also catches a copy.
  if (const int error = Count(Operation::kWrite)) return {0, error};
  const int call = Calls(Operation::kWrite);
  const auto cut =
      std::find_if(cuts_.begin(), cuts_.end(), [&](const Cut& c) { return c.call == call; });
  if (cut != cuts_.end()) size = std::min(size, cut->bytes_accepted);
  return inner_.CopyRange(from, offset, to, size);
}

LinuxResult<size_t> FaultInjectingLinuxCalls::WriteGathered(int fd, const WritePiece* pieces,
                                                            size_t count) {
  if (const int error = Count(Operation::kWrite)) return {0, error};
  const int call = Calls(Operation::kWrite);
  const auto cut =
      std::find_if(cuts_.begin(), cuts_.end(), [&](const Cut& c) { return c.call == call; });
  if (cut == cuts_.end()) return inner_.WriteGathered(fd, pieces, count);
  // Cut short: the pieces up to the accepted bytes, the last of them shortened.
  std::vector<WritePiece> accepted;
  // Pieces of 5, 5 and 5 bytes with 7 accepted become 5 and 2; the third is dropped because
  // nothing is left. With 0 accepted the list stays empty and the inner call gets a count of 0.
  for (size_t i = 0, left = cut->bytes_accepted; i < count && left > 0; ++i) {
    accepted.push_back({pieces[i].data, std::min(pieces[i].size, left)});
    left -= accepted.back().size;
  }
  return inner_.WriteGathered(fd, accepted.data(), accepted.size());
}

LinuxResult<int64_t> FaultInjectingLinuxCalls::Seek(int fd, int64_t offset, SeekFrom from) {
  if (const int error = Count(Operation::kSeek)) return {-1, error};
  return inner_.Seek(fd, offset, from);
}

int FaultInjectingLinuxCalls::Close(int fd) {
  // The error is kept instead of returned at once, because the descriptor must be closed even when
  // the call is to fail; otherwise it would leak.
  const int error = Count(Operation::kClose);
  const int closed = inner_.Close(fd);
  // An injected error takes the place of the inner result, even if the inner close failed too.
  return error != 0 ? error : closed;
}

int FaultInjectingLinuxCalls::Sync(int fd) {
  if (const int error = Count(Operation::kSync)) return error;
  return inner_.Sync(fd);
}

LinuxResult<LinuxStatus> FaultInjectingLinuxCalls::StatusOf(int fd) {
  // The status beside an injected error is a value-initialized one, not that of the file. Calls by
  // descriptor and by path are counted apart.
  if (const int error = Count(Operation::kStatusOf)) return {{}, error};
  return inner_.StatusOf(fd);
}

LinuxResult<LinuxStatus> FaultInjectingLinuxCalls::Status(const std::string& path,
                                                          LinkHandling links) {
  if (const int error = Count(Operation::kStatus)) return {{}, error};
  return inner_.Status(path, links);
}

int FaultInjectingLinuxCalls::ChangePermissions(int fd, uint32_t permissions) {
  if (const int error = Count(Operation::kChangePermissions)) return error;
  return inner_.ChangePermissions(fd, permissions);
}

int FaultInjectingLinuxCalls::ChangeOwner(int fd, uint32_t owner, uint32_t group) {
  if (const int error = Count(Operation::kChangeOwner)) return error;
  return inner_.ChangeOwner(fd, owner, group);
}

int FaultInjectingLinuxCalls::Unlink(const std::string& path) {
  if (const int error = Count(Operation::kUnlink)) return error;
  return inner_.Unlink(path);
}

int FaultInjectingLinuxCalls::Rename(const std::string& from, const std::string& to,
                                     RenameMode mode) {
  // An injected failure returns before the inner rename, so both names stay as they were.
  if (const int error = Count(Operation::kRename)) return error;
  return inner_.Rename(from, to, mode);
}

int FaultInjectingLinuxCalls::Link(const std::string& from, const std::string& to) {
  if (const int error = Count(Operation::kLink)) return error;
  return inner_.Link(from, to);
}

LinuxResult<std::vector<std::string>> FaultInjectingLinuxCalls::ListDirectory(
    const std::string& path) {
  if (const int error = Count(Operation::kListDirectory)) return {{}, error};
  return inner_.ListDirectory(path);
}

int FaultInjectingLinuxCalls::LockExclusive(int fd, LockWait wait) {
  // An injected failure returns at once, whatever `wait` asks for, and takes no lock.
  if (const int error = Count(Operation::kLockExclusive)) return error;
  return inner_.LockExclusive(fd, wait);
}

int FaultInjectingLinuxCalls::TakeWriteLease(int fd) {
  if (const int error = Count(Operation::kTakeWriteLease)) return error;
  return inner_.TakeWriteLease(fd);
}

int FaultInjectingLinuxCalls::ReleaseLease(int fd) {
  if (const int error = Count(Operation::kReleaseLease)) return error;
  return inner_.ReleaseLease(fd);
}

LinuxResult<LeaseState> FaultInjectingLinuxCalls::LeaseStateOf(int fd) {
  // The state must have some value here; kBroken comes with the injected error and does not tell
  // what became of a real lease.
  if (const int error = Count(Operation::kLeaseStateOf)) return {LeaseState::kBroken, error};
  return inner_.LeaseStateOf(fd);
}

LinuxResult<HolderSearch> FaultInjectingLinuxCalls::FindOtherHolders(const LinuxStatus& file) {
  if (const int error = Count(Operation::kFindOtherHolders)) return {{}, error};
  return inner_.FindOtherHolders(file);
}

LinuxResult<std::string> FaultInjectingLinuxCalls::RealPath(const std::string& path) {
  if (const int error = Count(Operation::kRealPath)) return {{}, error};
  return inner_.RealPath(path);
}

}  // namespace board
