// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace board {

// The ways a board node can hold a file on Windows: open as a DOS emulator opens it, letting
// others read and write but not delete.
enum class Hold { kRead, kWrite };

// A hold with its name, for tables of cases.
struct HoldCase {
  const char* name;
  Hold hold;
};

// Every kind of hold, each with its name.
inline constexpr HoldCase kHolds[] = {
    {"open for reading", Hold::kRead},
    {"open for writing", Hold::kWrite},
};

// An opener of a file other than the backend's own handles, holding it until it is let go.
// Share modes belong to each open handle, so the backend meets it as it meets another
// process's.
class FileHolder {
 public:
  FileHolder(const std::string& path, Hold hold);
  FileHolder(const FileHolder&) = delete;
  FileHolder& operator=(const FileHolder&) = delete;
  ~FileHolder() { LetGo(); }

  // True once the file is held.
  [[nodiscard]] bool Held() const { return handle_ != nullptr; }
  // Ends the hold.
  void LetGo();

 private:
  void* handle_ = nullptr;
};

}  // namespace board
