// SPDX-License-Identifier: MIT
#include "fault_injecting_file_system.h"

#include <algorithm>
#include <utility>

#include "files/dos_names.h"
#include "files/host_path.h"

namespace board {

// Stands between the code under test and an inner file system and replacer, so that a test can
// make chosen calls go wrong. A test plans faults by call number; each counted operation then goes
// through Count, which runs the hook, raises that operation's counter and looks for a planned
// error. Without one the call goes on to the inner object, with Write, ExpandWildcards and
// AttemptReplacement applying further changes of their own. Both inner objects are held by
// reference and must outlive this one.
FaultInjectingFileSystem::FaultInjectingFileSystem(FileSystem& inner, Replacer& inner_replacer)
    : inner_(inner), inner_replacer_(inner_replacer) {}

// Turns the relative `nth` into an absolute call number: after two writes, an `nth` of 1 means
// call 3. Plans are never removed, but the counter only rises, so each number comes up once. When
// two faults name the same call, the one added first wins.
void FaultInjectingFileSystem::FailCall(Operation operation, int nth, DosErrorNumber error) {
  faults_.push_back({operation, Calls(operation) + nth, error});
}

void FaultInjectingFileSystem::ShortWrite(int nth, size_t bytes_accepted) {
  cuts_.push_back({Calls(Operation::kWrite) + nth, bytes_accepted});
}

void FaultInjectingFileSystem::AnswerAttempt(int nth, AttemptOutcome outcome) {
  answers_.push_back({Calls(Operation::kAttemptReplacement) + nth, outcome});
}

int FaultInjectingFileSystem::Calls(Operation operation) const {
  return calls_[static_cast<size_t>(operation)];
}

// Replaces the hook set before; an empty function turns it off.
void FaultInjectingFileSystem::BeforeEachCall(std::function<void(Operation)> hook) {
  hook_ = std::move(hook);
}

DosErrorNumber FaultInjectingFileSystem::Count(Operation operation) {
  // Runs before the counter rises and before the faults are searched, so a hook that plans a
  // failure with an `nth` of 1 for this operation hits the very call that is starting.
  if (hook_) hook_(operation);
  const int call = ++calls_[static_cast<size_t>(operation)];
  for (const Fault& fault : faults_) {
    if (fault.operation == operation && fault.call == call) return fault.error;
  }
  return dos::kNone;
}

SysResult<int> FaultInjectingFileSystem::Open(const std::string& path, Access access,
                                              Sharing sharing, Creation creation) {
  // Noted before the fault check, so that LastSharing also tells of an Open that was made to fail.
  last_sharing_ = sharing;
  if (const DosErrorNumber error = Count(Operation::kOpen); error != dos::kNone) return {-1, error};
  return inner_.Open(path, access, sharing, creation);
}

SysResult<size_t> FaultInjectingFileSystem::Read(int handle, void* buffer, size_t size) {
  if (const DosErrorNumber error = Count(Operation::kRead); error != dos::kNone) return {0, error};
  return inner_.Read(handle, buffer, size);
}

SysResult<size_t> FaultInjectingFileSystem::Write(int handle, const void* buffer, size_t size) {
  if (const DosErrorNumber error = Count(Operation::kWrite); error != dos::kNone) return {0, error};
  // Count has already raised the counter, so this is the number of the present call, the same
  // numbering that the plans use.
  const int call = Calls(Operation::kWrite);
  const auto cut =
      std::find_if(cuts_.begin(), cuts_.end(), [&](const Cut& c) { return c.call == call; });
  // The smaller of the two sizes counts, so a cut longer than the buffer changes nothing.
  if (cut != cuts_.end()) size = std::min(size, cut->bytes_accepted);
  // Looked up after the cut: a write that is both cut to 10 bytes and lost reports 10. The inner
  // file system is not called, so its file position does not move either.
  if (std::find(lost_writes_.begin(), lost_writes_.end(), call) != lost_writes_.end()) {
    return {size, dos::kNone};
  }
  return inner_.Write(handle, buffer, size);
}

SysResult<int64_t> FaultInjectingFileSystem::Seek(int handle, int64_t offset, SeekFrom from) {
  if (const DosErrorNumber error = Count(Operation::kSeek); error != dos::kNone) return {-1, error};
  return inner_.Seek(handle, offset, from);
}

DosErrorNumber FaultInjectingFileSystem::Close(int handle) {
  const DosErrorNumber error = Count(Operation::kClose);
  // Called whatever Count answered, so that an injected failure does not leak the inner handle. If
  // both fail, the injected error is the one returned.
  const DosErrorNumber closed = inner_.Close(handle);
  return error != dos::kNone ? error : closed;
}

DosErrorNumber FaultInjectingFileSystem::Sync(int handle) {
  if (const DosErrorNumber error = Count(Operation::kSync); error != dos::kNone) return error;
  return inner_.Sync(handle);
}

SysResult<FileStatus> FaultInjectingFileSystem::StatusOf(int handle) {
  if (const DosErrorNumber error = Count(Operation::kStatusOf); error != dos::kNone)
    return {{}, error};
  return inner_.StatusOf(handle);
}

SysResult<FileStatus> FaultInjectingFileSystem::Status(const std::string& path,
                                                       LinkHandling links) {
  if (const DosErrorNumber error = Count(Operation::kStatus); error != dos::kNone)
    return {{}, error};
  return inner_.Status(path, links);
}

// Shares the counter of Status: after a plan to fail the second Status call, one Status followed
// by one StatusForKind makes this one fail.
SysResult<FileStatus> FaultInjectingFileSystem::StatusForKind(const std::string& path,
                                                              LinkHandling links) {
  if (const DosErrorNumber error = Count(Operation::kStatus); error != dos::kNone)
    return {{}, error};
  return inner_.StatusForKind(path, links);
}

DosErrorNumber FaultInjectingFileSystem::Unlink(const std::string& path) {
  if (const DosErrorNumber error = Count(Operation::kUnlink); error != dos::kNone) return error;
  return inner_.Unlink(path);
}

DosErrorNumber FaultInjectingFileSystem::Rename(const std::string& from, const std::string& to,
                                                RenameMode mode) {
  if (const DosErrorNumber error = Count(Operation::kRename); error != dos::kNone) return error;
  return inner_.Rename(from, to, mode);
}

SysResult<std::vector<std::string>> FaultInjectingFileSystem::ListDirectory(
    const std::string& path) {
  if (const DosErrorNumber error = Count(Operation::kListDirectory); error != dos::kNone)
    return {{}, error};
  return inner_.ListDirectory(path);
}

SysResult<std::string> FaultInjectingFileSystem::RealPath(const std::string& path) {
  if (const DosErrorNumber error = Count(Operation::kRealPath); error != dos::kNone)
    return {{}, error};
  return inner_.RealPath(path);
}

SysResult<std::vector<std::string>> FaultInjectingFileSystem::ExpandWildcards(
    const std::string& name) {
  if (const DosErrorNumber error = Count(Operation::kExpandWildcards); error != dos::kNone)
    return {{}, error};
  const size_t name_start = FileNameStart(name);
  const std::string_view pattern = std::string_view(name).substr(name_start);
  // Only the file name part is looked at for wildcards; one in the directory part does not lead to
  // a match here.
  if (!expands_wildcards_ || !HasWildcard(pattern)) return inner_.ExpandWildcards(name);
  // Asks the inner file system directly, so neither this listing nor the Status calls below are
  // counted, run the hook or meet a planned fault.
  SysResult<std::vector<std::string>> entries = inner_.ListDirectory(DirectoryOf(name));
  if (!entries.ok()) return entries;
  std::vector<std::string> names;
  for (const std::string& entry : entries.value) {
    // Puts the directory part back exactly as the caller wrote it, so results can be opened from
    // the same place as the pattern.
    const std::string path = name.substr(0, name_start) + entry;
    const SysResult<FileStatus> status = inner_.Status(path, LinkHandling::kFollow);
    // Links are followed, so a link to a directory is left out like the directory itself, and so
    // is an entry whose status cannot be read.
    if (MatchesDosPattern(pattern, entry) && status.ok() &&
        status.value.kind != FileKind::kDirectory) {
      names.push_back(path);
    }
  }
  // No match is a success with an empty list; names come in the order of the inner listing,
  // unsorted.
  return {std::move(names), dos::kNone};
}

TemporaryResult FaultInjectingFileSystem::ReplaceByTemporary(const std::string& temporary,
                                                             const std::string& target) {
  // The inner replacer is not reached, so neither the temporary nor the target is touched by a
  // planned failure.
  if (const DosErrorNumber error = Count(Operation::kReplaceByTemporary); error != dos::kNone) {
    return {TemporaryEnd::kRenameRefused, error};
  }
  return inner_replacer_.ReplaceByTemporary(temporary, target);
}

AttemptResult FaultInjectingFileSystem::AttemptReplacement(const ReplacementPaths& paths,
                                                           const FileIdentity& scanned) {
  if (const DosErrorNumber error = Count(Operation::kAttemptReplacement); error != dos::kNone) {
    return {AttemptOutcome::kReplaceFailed, error};
  }
  const int call = Calls(Operation::kAttemptReplacement);
  const auto answer = std::find_if(answers_.begin(), answers_.end(),
                                   [&](const Answer& a) { return a.call == call; });
  // Checked after the planned errors, so a fault on the same call wins over an answer. An answer
  // carries no error number, whatever its outcome.
  if (answer != answers_.end()) return {answer->outcome, dos::kNone};
  AttemptResult result = inner_replacer_.AttemptReplacement(paths, scanned);
  // Changes only what the inner replacer reported about holders, and only towards not having seen
  // them all; the outcome stays as it was.
  if (holders_ == HoldersSeen::kNotAll) result.holders = HoldersSeen::kNotAll;
  return result;
}

SysResult<int> FaultInjectingFileSystem::ClaimFile(const std::string& path, LockWait wait) {
  if (const DosErrorNumber error = Count(Operation::kClaimFile); error != dos::kNone)
    return {-1, error};
  return inner_replacer_.ClaimFile(path, wait);
}

// Counted and seen by the hook, but there is no result to carry an error, so a planned failure has
// no effect and the claim is still passed on for release.
void FaultInjectingFileSystem::ReleaseClaim(int lock) {
  (void)Count(Operation::kReleaseClaim);
  inner_replacer_.ReleaseClaim(lock);
}

// The flag goes up before the inner call and comes down after the inner one in LeaveHelperCall, so
// InHelperCall holds during both. Neither is counted or runs the hook. It is a plain flag, not a
// depth: one Leave ends it however many Enters came before.
void FaultInjectingFileSystem::EnterHelperCall() {
  in_helper_call_ = true;
  inner_.EnterHelperCall();
}

void FaultInjectingFileSystem::LeaveHelperCall() {
  inner_.LeaveHelperCall();
  in_helper_call_ = false;
}

}  // namespace board
