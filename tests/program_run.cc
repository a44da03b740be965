// SPDX-License-Identifier: MIT
#include "program_run.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace board {

namespace {

// Forks a child that execs a program in a session of its own and turns its wait status into one
// number. The launch's strings become pointer arrays before the fork; the child then redirects its
// streams, changes directory, sets the limits and drops the user, in that order, before execve. A
// setup step that ends the child gives 126 and a failed execve 127, which the parent sees as
// ordinary exit codes. A started program stays unreaped until WaitForProgram is called for it.
std::vector<char*> Pointers(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (const std::string& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

void Redirect(const std::string& path, int target, int flags) {
  const int fd = open(path.c_str(), flags, 0644);
  if (fd < 0) _exit(126);
  dup2(fd, target);
  close(fd);
}

}  // namespace

RunningProgram StartProgram(const ProgramLaunch& launch) {
  std::vector<char*> argv = Pointers(launch.argv);
  std::vector<char*> environment = Pointers(launch.environment);
  const pid_t pid = fork();
  if (pid != 0) return {pid};
  setsid();
  // The program meets limits and signals as it would on a board, not as this test set them.
  for (const int signal_number : {SIGXFSZ, SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT}) {
    signal(signal_number, SIG_DFL);
  }
  // Opened before the chdir and the change of user: relative paths start from the parent's
  // directory, and a log can lie where the launch's user may not write.
  Redirect(launch.stdin_path, STDIN_FILENO, O_RDONLY);
  Redirect(launch.stdout_path, STDOUT_FILENO, O_WRONLY | O_CREAT | O_TRUNC);
  Redirect(launch.stderr_path, STDERR_FILENO, O_WRONLY | O_CREAT | O_TRUNC);
  if (chdir(launch.directory.c_str()) != 0) _exit(126);
  if (launch.file_size_limit) {
    const rlimit limit{static_cast<rlim_t>(*launch.file_size_limit),
                       static_cast<rlim_t>(*launch.file_size_limit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (launch.memory_limit) {
    const rlimit limit{static_cast<rlim_t>(*launch.memory_limit),
                       static_cast<rlim_t>(*launch.memory_limit)};
    setrlimit(RLIMIT_AS, &limit);
  }
  if (launch.open_file_limit) {
    const rlimit limit{static_cast<rlim_t>(*launch.open_file_limit),
                       static_cast<rlim_t>(*launch.open_file_limit)};
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  if (launch.user) {
    // The groups go first, since setuid away from root gives up the right to change them.
    if (setgroups(0, nullptr) != 0 || setgid(*launch.user) != 0 || setuid(*launch.user) != 0) {
      _exit(126);
    }
  }
  execve(argv[0], argv.data(), environment.data());
  _exit(127);
}

int WaitForProgram(RunningProgram program) {
  int status = 0;
  while (waitpid(program.pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // SIGKILL (9) gives 137; -1 above stands for a failed wait alone.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

int RunProgram(const ProgramLaunch& launch) { return WaitForProgram(StartProgram(launch)); }

}  // namespace board
