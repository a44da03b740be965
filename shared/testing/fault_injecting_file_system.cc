#include "fault_injecting_file_system.h"

#include <algorithm>
#include <utility>

namespace board {

FaultInjectingFileSystem::FaultInjectingFileSystem(FileSystem& inner) : inner_(inner) {}

void FaultInjectingFileSystem::FailCall(Operation operation, int nth, int error) {
  faults_.push_back({operation, Calls(operation) + nth, error});
}

void FaultInjectingFileSystem::ShortWrite(int nth, size_t bytes_accepted) {
  cuts_.push_back({Calls(Operation::kWrite) + nth, bytes_accepted});
}

int FaultInjectingFileSystem::Calls(Operation operation) const {
  return calls_[static_cast<size_t>(operation)];
}

void FaultInjectingFileSystem::BeforeEachCall(std::function<void(Operation)> hook) {
  hook_ = std::move(hook);
}

int FaultInjectingFileSystem::Count(Operation operation) {
  if (hook_) hook_(operation);
  const int call = ++calls_[static_cast<size_t>(operation)];
  for (const Fault& fault : faults_) {
    if (fault.operation == operation && fault.call == call) return fault.error;
  }
  return 0;
}

SysResult<int> FaultInjectingFileSystem::Open(const std::string& path, Access access,
                                              Creation creation) {
  if (const int error = Count(Operation::kOpen)) return {-1, error};
  return inner_.Open(path, access, creation);
}

SysResult<int> FaultInjectingFileSystem::OpenDirectory(const std::string& path) {
  if (const int error = Count(Operation::kOpenDirectory)) return {-1, error};
  return inner_.OpenDirectory(path);
}

SysResult<size_t> FaultInjectingFileSystem::Read(int fd, void* buffer, size_t size) {
  if (const int error = Count(Operation::kRead)) return {0, error};
  return inner_.Read(fd, buffer, size);
}

SysResult<size_t> FaultInjectingFileSystem::Write(int fd, const void* buffer, size_t size) {
  if (const int error = Count(Operation::kWrite)) return {0, error};
  const int call = Calls(Operation::kWrite);
  const auto cut =
      std::find_if(cuts_.begin(), cuts_.end(), [&](const Cut& c) { return c.call == call; });
  if (cut != cuts_.end()) size = std::min(size, cut->bytes_accepted);
  return inner_.Write(fd, buffer, size);
}

SysResult<int64_t> FaultInjectingFileSystem::Seek(int fd, int64_t offset, SeekFrom from) {
  if (const int error = Count(Operation::kSeek)) return {-1, error};
  return inner_.Seek(fd, offset, from);
}

int FaultInjectingFileSystem::Close(int fd) {
  const int error = Count(Operation::kClose);
  const int closed = inner_.Close(fd);
  return error != 0 ? error : closed;
}

int FaultInjectingFileSystem::Sync(int fd) {
  if (const int error = Count(Operation::kSync)) return error;
  return inner_.Sync(fd);
}

SysResult<FileStatus> FaultInjectingFileSystem::StatusOf(int fd) {
  if (const int error = Count(Operation::kStatusOf)) return {{}, error};
  return inner_.StatusOf(fd);
}

SysResult<FileStatus> FaultInjectingFileSystem::Status(const std::string& path,
                                                       LinkHandling links) {
  if (const int error = Count(Operation::kStatus)) return {{}, error};
  return inner_.Status(path, links);
}

int FaultInjectingFileSystem::ChangePermissions(int fd, uint32_t permissions) {
  if (const int error = Count(Operation::kChangePermissions)) return error;
  return inner_.ChangePermissions(fd, permissions);
}

int FaultInjectingFileSystem::ChangeOwner(int fd, uint32_t owner, uint32_t group) {
  if (const int error = Count(Operation::kChangeOwner)) return error;
  return inner_.ChangeOwner(fd, owner, group);
}

int FaultInjectingFileSystem::Unlink(const std::string& path) {
  if (const int error = Count(Operation::kUnlink)) return error;
  return inner_.Unlink(path);
}

int FaultInjectingFileSystem::Rename(const std::string& from, const std::string& to,
                                     RenameMode mode) {
  if (const int error = Count(Operation::kRename)) return error;
  return inner_.Rename(from, to, mode);
}

int FaultInjectingFileSystem::Link(const std::string& from, const std::string& to) {
  if (const int error = Count(Operation::kLink)) return error;
  return inner_.Link(from, to);
}

SysResult<std::vector<std::string>> FaultInjectingFileSystem::ListDirectory(
    const std::string& path) {
  if (const int error = Count(Operation::kListDirectory)) return {{}, error};
  return inner_.ListDirectory(path);
}

int FaultInjectingFileSystem::LockExclusive(int fd) {
  if (const int error = Count(Operation::kLockExclusive)) return error;
  return inner_.LockExclusive(fd);
}

int FaultInjectingFileSystem::TakeWriteLease(int fd) {
  if (const int error = Count(Operation::kTakeWriteLease)) return error;
  return inner_.TakeWriteLease(fd);
}

int FaultInjectingFileSystem::ReleaseLease(int fd) {
  if (const int error = Count(Operation::kReleaseLease)) return error;
  return inner_.ReleaseLease(fd);
}

SysResult<LeaseState> FaultInjectingFileSystem::LeaseStateOf(int fd) {
  if (const int error = Count(Operation::kLeaseStateOf)) return {LeaseState::kBroken, error};
  return inner_.LeaseStateOf(fd);
}

SysResult<HolderSearch> FaultInjectingFileSystem::FindOtherHolders(const FileStatus& file) {
  if (const int error = Count(Operation::kFindOtherHolders)) return {{}, error};
  return inner_.FindOtherHolders(file);
}

SysResult<std::string> FaultInjectingFileSystem::RealPath(const std::string& path) {
  if (const int error = Count(Operation::kRealPath)) return {{}, error};
  return inner_.RealPath(path);
}

}  // namespace board
