// SPDX-License-Identifier: MIT
#include "fault_injecting_windows_calls.h"

#include <utility>

namespace board {

// Only a reference to the inner calls is kept, so they must outlive this object.
FaultInjectingWindowsCalls::FaultInjectingWindowsCalls(WindowsCalls& inner) : inner_(inner) {}

// Turns the relative number into an absolute one: after 2 opens, nth 1 is stored as call 3. nth
// starts at 1, since a stored 0 means every call.
void FaultInjectingWindowsCalls::FailCall(Operation operation, int nth, DWORD error) {
  faults_.push_back({operation, Calls(operation) + nth, error});
}

// Counting starts at 1, so 0 never matches a real call number and can stand for all of them.
void FaultInjectingWindowsCalls::FailEveryCall(Operation operation, DWORD error) {
  faults_.push_back({operation, 0, error});
}

int FaultInjectingWindowsCalls::Calls(Operation operation) const {
  return calls_[static_cast<size_t>(operation)];
}

void FaultInjectingWindowsCalls::BeforeEachCall(std::function<void(Operation)> hook) {
  hook_ = std::move(hook);
}

// The hook runs first, so it still sees the old count from Calls. Faults are searched in the order
// they were added and stay in the list; for one call the earliest match decides, so a FailCall
// added after FailEveryCall of the same operation cannot change its error.
DWORD FaultInjectingWindowsCalls::Count(Operation operation) {
  if (hook_) hook_(operation);
  const int call = ++calls_[static_cast<size_t>(operation)];
  for (const Fault& fault : faults_) {
    if (fault.operation == operation && (fault.call == call || fault.call == 0)) {
      return fault.error;
    }
  }
  return 0;
}

WindowsResult<HANDLE> FaultInjectingWindowsCalls::Open(const std::wstring& path, DWORD access,
                                                       DWORD share, DWORD disposition,
                                                       DWORD flags) {
  // An error of 0 skips the branch and the call goes on to inner_. A failed open gives
  // INVALID_HANDLE_VALUE, so the caller has no handle to close.
  if (const DWORD error = Count(Operation::kOpen)) return {INVALID_HANDLE_VALUE, error};
  return inner_.Open(path, access, share, disposition, flags);
}

// The inner close runs even when a fault is set, or the handle would leak; the injected error then
// hides the inner result.
DWORD FaultInjectingWindowsCalls::Close(HANDLE handle) {
  const DWORD error = Count(Operation::kClose);
  const DWORD closed = inner_.Close(handle);
  return error != 0 ? error : closed;
}

DWORD FaultInjectingWindowsCalls::Flush(HANDLE handle) {
  if (const DWORD error = Count(Operation::kFlush)) return error;
  return inner_.Flush(handle);
}

WindowsResult<WindowsStatus> FaultInjectingWindowsCalls::StatusOf(HANDLE handle) {
  if (const DWORD error = Count(Operation::kStatusOf)) return {{}, error};
  return inner_.StatusOf(handle);
}

DWORD FaultInjectingWindowsCalls::SetAttributes(const std::wstring& path, DWORD attributes) {
  if (const DWORD error = Count(Operation::kSetAttributes)) return error;
  return inner_.SetAttributes(path, attributes);
}

DWORD FaultInjectingWindowsCalls::Delete(const std::wstring& path) {
  if (const DWORD error = Count(Operation::kDelete)) return error;
  return inner_.Delete(path);
}

DWORD FaultInjectingWindowsCalls::HardLink(const std::wstring& link, const std::wstring& existing) {
  if (const DWORD error = Count(Operation::kHardLink)) return error;
  return inner_.HardLink(link, existing);
}

DWORD FaultInjectingWindowsCalls::Move(const std::wstring& from, const std::wstring& to,
                                       RenameMode mode) {
  if (const DWORD error = Count(Operation::kMove)) return error;
  return inner_.Move(from, to, mode);
}

DWORD FaultInjectingWindowsCalls::RenameOpenFile(HANDLE handle, const std::wstring& to,
                                                 HandleRename how) {
  if (const DWORD error = Count(Operation::kRenameOpenFile)) return error;
  return inner_.RenameOpenFile(handle, to, how);
}

WindowsResult<DWORD> FaultInjectingWindowsCalls::ReadAt(HANDLE handle, int64_t offset, void* buffer,
                                                        DWORD size) {
  if (const DWORD error = Count(Operation::kReadAt)) return {0, error};
  return inner_.ReadAt(handle, offset, buffer, size);
}

DWORD FaultInjectingWindowsCalls::WriteAll(HANDLE handle, const void* bytes, DWORD size) {
  // An injected failure writes no bytes at all, so a partly written file is not simulated.
  if (const DWORD error = Count(Operation::kWriteAll)) return error;
  return inner_.WriteAll(handle, bytes, size);
}

}  // namespace board
