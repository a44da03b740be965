// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace board {

// How to start a program without a terminal: its own session, so it has none.
struct ProgramLaunch {
  std::vector<std::string> argv;         // argv[0] is the executable's path
  std::vector<std::string> environment;  // the complete environment
  std::string directory;                 // working directory
  std::optional<long> file_size_limit;   // RLIMIT_FSIZE in bytes
  std::optional<long> memory_limit;      // RLIMIT_AS in bytes
  std::optional<long> open_file_limit;   // RLIMIT_NOFILE
  std::optional<uid_t> user;             // run as this user and group (needs root)
  std::string stdin_path = "/dev/null";
  std::string stdout_path = "/dev/null";
  std::string stderr_path = "/dev/null";
};

// A started program.
struct RunningProgram {
  pid_t pid = -1;
};

// Starts the program with the default action for every signal a limit or a kill sends.
[[nodiscard]] RunningProgram StartProgram(const ProgramLaunch& launch);

// Waits for the program; returns its exit code, or 128 + the signal that ended it.
[[nodiscard]] int WaitForProgram(RunningProgram program);

// Starts the program and waits for it.
[[nodiscard]] int RunProgram(const ProgramLaunch& launch);

}  // namespace board
