// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <string>

namespace board {

// The ways a board node can hold a file.
enum class Hold { kRead, kWrite, kPosixLock, kOfdLock, kFlock, kMemoryMap, kOtherUser };

// A hold with its name, for tables of cases.
struct HoldCase {
  const char* name;
  Hold hold;
};

// Every kind of hold, each with its name.
inline constexpr HoldCase kHolds[] = {
    {"open for reading", Hold::kRead},
    {"open for writing", Hold::kWrite},
    {"a POSIX lock", Hold::kPosixLock},
    {"an OFD lock", Hold::kOfdLock},
    {"flock", Hold::kFlock},
    {"a memory map only", Hold::kMemoryMap},
    {"another user", Hold::kOtherUser},
};

// The user a hold of another user runs as (needs root).
inline constexpr uid_t kNobodyUser = 65534;

// A child process that holds a file in one way until it is let go. Its pipes are closed on
// exec, so that a program started meanwhile does not keep it holding.
class FileHolder {
 public:
  FileHolder(const std::string& path, Hold hold);
  FileHolder(const FileHolder&) = delete;
  FileHolder& operator=(const FileHolder&) = delete;
  ~FileHolder() { LetGo(); }

  // True once the child holds the file.
  [[nodiscard]] bool Held() const { return held_; }
  // Ends the hold: the child ends, and its hold with it.
  void LetGo();

 private:
  int release_ = -1;
  pid_t pid_ = -1;
  bool held_ = false;
};

}  // namespace board
