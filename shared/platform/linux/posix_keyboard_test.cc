// SPDX-License-Identifier: MIT
#include "posix_keyboard.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "keys/real_clock.h"
#include "pty_reading.h"

namespace board {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

void Send(int master, std::string_view bytes) {
  ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

termios ModesOf(int master) {
  termios modes{};
  tcgetattr(master, &modes);
  return modes;
}

void Say(std::string_view text) { (void)!write(STDOUT_FILENO, text.data(), text.size()); }

// Runs `child` with a new pseudo-terminal as its controlling terminal and standard input;
// its return value is its exit code. `parent` talks to it through the master side. Returns
// the child's wait status; `modes_after` receives the terminal's modes once it ended.
int RunOnPty(const std::function<int()>& child, const std::function<void(int master)>& parent,
             termios* modes_after = nullptr) {
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    // As a program started from a shell has them, whatever the test runner was given.
    for (int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) signal(signal_number, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    _exit(child());
  }
  if (pid < 0) {
    ADD_FAILURE() << "forkpty failed";
    return -1;
  }
  parent(master);
  ReadUntil(master, "\x01never\x01");
  int status = 0;
  waitpid(pid, &status, 0);
  if (modes_after != nullptr) *modes_after = ModesOf(master);
  close(master);
  return status;
}

// In the child: reads standard input until `wanted` came whole.
bool ReadExactly(PosixKeySource& keys, std::string_view wanted) {
  std::string got;
  while (got.size() < wanted.size()) {
    if (keys.WaitForInput(KeyInput::kStandardInput, seconds(20)) != InputReady::kReadable) {
      return false;
    }
    got += keys.ReadStandardInput(wanted.size() - got.size());
  }
  return got == wanted;
}

bool ExitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

TEST(PosixKeySourceTest, TheTerminalIsRawForTheRunAndCtrlCIsAKeyOnlyWhileWaiting) {
  termios raw{};
  termios waiting{};
  termios after{};
  const int status = RunOnPty(
      [] {
        auto keys = std::make_unique<PosixKeySource>(PosixTerminal::Open(), RealClock());
        if (keys->StandardInput() != StandardInputKind::kTerminal) return 2;
        Say("<raw>");
        if (!ReadExactly(*keys, ".")) return 3;
        keys->SetCtrlC(CtrlC::kIsAKey);
        Say("<waiting>");
        if (!ReadExactly(*keys, "\x03\r")) return 4;
        keys->SetCtrlC(CtrlC::kInterrupts);
        Say("<interrupts>");
        keys->WaitForInput(KeyInput::kStandardInput, seconds(20));
        return 5;  // Ctrl-C should have ended the program
      },
      [&](int master) {
        ReadUntil(master, "<raw>");
        raw = ModesOf(master);
        Send(master, ".");
        ReadUntil(master, "<waiting>");
        waiting = ModesOf(master);
        Send(master, "\x03\r");
        ReadUntil(master, "<interrupts>");
        Send(master, "\x03");
      },
      &after);
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON), 0u);
  EXPECT_NE(raw.c_lflag & ISIG, 0u);
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_NE(raw.c_oflag & OPOST, 0u);  // output as it was
  EXPECT_EQ(waiting.c_lflag & (ECHO | ICANON | ISIG), 0u);
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  // The signal path restored the modes found at the start.
  EXPECT_NE(after.c_lflag & ECHO, 0u);
  EXPECT_NE(after.c_lflag & ICANON, 0u);
  EXPECT_NE(after.c_iflag & ICRNL, 0u);
}

TEST(PosixKeySourceTest, WaitsOnTheTerminalDiscardsWhatWasTypedAndRestoresAtItsEnd) {
  termios after_source{};
  const int status = RunOnPty(
      [] {
        {
          PosixKeySource keys(PosixTerminal::Open(), RealClock());
          if (keys.WaitForInput(KeyInput::kTerminal, milliseconds(20)) != InputReady::kTimedOut) {
            return 2;
          }
          if (!keys.ReadStandardInput(8).empty()) return 3;
          Say("<ready>");
          if (keys.WaitForInput(KeyInput::kTerminal, seconds(20)) != InputReady::kReadable) {
            return 4;
          }
          keys.DiscardTyped();
          if (keys.WaitForInput(KeyInput::kTerminal, milliseconds(20)) != InputReady::kTimedOut) {
            return 5;
          }
          if (!keys.ReadStandardInput(8).empty()) return 6;
        }
        Say("<ended>");
        char byte = 0;
        return read(STDIN_FILENO, &byte, 1) == 1 ? 0 : 7;
      },
      [&](int master) {
        ReadUntil(master, "<ready>");
        Send(master, "ab");
        ReadUntil(master, "<ended>");
        after_source = ModesOf(master);
        Send(master, "\n");
      });
  EXPECT_TRUE(ExitedWith(status, 0)) << "status " << status;
  EXPECT_NE(after_source.c_lflag & ECHO, 0u);
  EXPECT_NE(after_source.c_lflag & ICANON, 0u);
}

// A script that pipes names into a loop of runs: the pipe holds no keys, and the terminal
// the screen is drawn on gives them all the same.
TEST(PosixKeySourceTest, ARedirectedStandardInputIsNeverReadTheTerminalGivesTheKeys) {
  const int status = RunOnPty(
      [] {
        int pipe_ends[2];
        if (pipe(pipe_ends) != 0) return 2;
        (void)!write(pipe_ends[1], "xy", 2);
        dup2(pipe_ends[0], STDIN_FILENO);
        close(pipe_ends[0]);
        PosixKeySource keys(PosixTerminal::Open(), RealClock());
        if (keys.StandardInput() != StandardInputKind::kTerminal) return 3;
        if (keys.WaitForInput(KeyInput::kStandardInput, milliseconds(50)) !=
            InputReady::kTimedOut) {
          return 4;
        }
        Say("<ready>");
        if (!ReadExactly(keys, "k")) return 5;
        // The pipe's bytes are still there for whoever reads standard input next.
        char bytes[2] = {};
        if (read(STDIN_FILENO, bytes, 2) != 2 || bytes[0] != 'x' || bytes[1] != 'y') return 6;
        close(pipe_ends[1]);
        return 0;
      },
      [](int master) {
        ReadUntil(master, "<ready>");
        Send(master, "k");
      });
  EXPECT_TRUE(ExitedWith(status, 0)) << "status " << status;
}

TEST(PosixKeySourceTest, WithoutATerminalNoKeyCanCome) {
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    PosixKeySource keys(PosixTerminal::Open(), RealClock());
    keys.SetCtrlC(CtrlC::kIsAKey);
    keys.DiscardTyped();
    _exit(keys.WaitForInput(KeyInput::kTerminal, seconds(20)) == InputReady::kNever ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(ExitedWith(status, 0)) << "status " << status;
}

}  // namespace
}  // namespace board
