// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "windows_calls.h"

namespace board {

// Win32 calls that pass each call on to other Win32 calls, except the calls a test chose to
// fail. Calls are counted per operation.
class FaultInjectingWindowsCalls : public WindowsCalls {
 public:
  // The calls of the Windows backend's replacements, one per member function.
  enum class Operation {
    kOpen,
    kClose,
    kFlush,
    kStatusOf,
    kSetAttributes,
    kDelete,
    kHardLink,
    kMove,
    kRenameOpenFile,
    kReadAt,
    kWriteAll,
  };
  static constexpr size_t kOperations = static_cast<size_t>(Operation::kWriteAll) + 1;

  explicit FaultInjectingWindowsCalls(WindowsCalls& inner = RealWindowsCalls());

  // Makes the `nth` call of `operation` from now on (1 for the next one) fail with the Win32
  // error `error` without reaching the inner calls. A failed Close still closes the handle.
  void FailCall(Operation operation, int nth, DWORD error);
  // Makes every call of `operation` from now on fail with `error`.
  void FailEveryCall(Operation operation, DWORD error);
  // How many calls of `operation` were made so far, failed ones included.
  [[nodiscard]] int Calls(Operation operation) const;
  // Runs `hook` at the start of every call, before it is counted or passed on (a test acts
  // there as another process would at that moment).
  void BeforeEachCall(std::function<void(Operation)> hook);

  WindowsResult<HANDLE> Open(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                             DWORD flags) override;
  DWORD Close(HANDLE handle) override;
  DWORD Flush(HANDLE handle) override;
  WindowsResult<WindowsStatus> StatusOf(HANDLE handle) override;
  DWORD SetAttributes(const std::wstring& path, DWORD attributes) override;
  DWORD Delete(const std::wstring& path) override;
  DWORD HardLink(const std::wstring& link, const std::wstring& existing) override;
  DWORD Move(const std::wstring& from, const std::wstring& to, RenameMode mode) override;
  DWORD RenameOpenFile(HANDLE handle, const std::wstring& to, HandleRename how) override;
  WindowsResult<DWORD> ReadAt(HANDLE handle, int64_t offset, void* buffer, DWORD size) override;
  DWORD WriteAll(HANDLE handle, const void* bytes, DWORD size) override;

 private:
  struct Fault {
    Operation operation;
    int call;  // the absolute call number it fires on; 0 for every call
    DWORD error;
  };

  // Counts a call and returns the error to fail it with, or 0 to pass it on.
  DWORD Count(Operation operation);

  WindowsCalls& inner_;
  std::array<int, kOperations> calls_{};
  std::vector<Fault> faults_;
  std::function<void(Operation)> hook_;
};

}  // namespace board
