// SPDX-License-Identifier: MIT
#include "posix_terminal.h"
#include "pty_reading.h"

#include <pty.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace board {
namespace {

// What a child run on a pseudo-terminal wrote, and how it ended.
struct ChildRun {
  std::string output;
  // The raw waitpid status, to be taken apart with WIFEXITED or WIFSIGNALED. It stays 0, which
  // reads as a clean exit, when forkpty fails, but the test has then already been marked as
  // failed.
  int status = 0;
  termios modes_after{};
};

// Runs `body` in a child whose controlling terminal is a new pseudo-terminal of 30x100.
// `body` ends the child itself; the parent reads everything and reaps it.
ChildRun RunOnPty(const std::function<void()>& body,
                  const std::function<void(int master, pid_t child)>& while_running = {}) {
  ChildRun run;
  int master = -1;
  winsize window{};
  window.ws_row = 30;
  window.ws_col = 100;
  // The child becomes a session leader with the new terminal as its controlling one, so /dev/tty
  // opens there even when the tests themselves run without a terminal.
  const pid_t child = forkpty(&master, nullptr, nullptr, &window);
  if (child == 0) {
    body();
    // Reached only when a body returns. _exit keeps the child from running the exit handlers it
    // inherited from the test program.
    _exit(99);
  }
  if (child < 0) {
    ADD_FAILURE() << "forkpty failed";
    return run;
  }
  // Runs before the reading below, so whatever this callback reads is absent from run.output.
  if (while_running) while_running(master, child);
  run.output += ReadUntil(master, "\x01never\x01");
  // Reaped only after its output was read: a child blocked on a full terminal buffer would never
  // end.
  waitpid(child, &run.status, 0);
  // The modes belong to the terminal, not to the child, so they can still be read through the
  // master once the child is gone.
  tcgetattr(master, &run.modes_after);
  close(master);
  return run;
}

termios ModesOf(int master) {
  termios modes{};
  tcgetattr(master, &modes);
  return modes;
}

// Switches echo and line editing off, as a raw keyboard would.
void ChangeModes(const PosixTerminal& terminal) {
  termios modes = ModesOf(terminal.Descriptor());
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
  tcsetattr(terminal.Descriptor(), TCSANOW, &modes);
}

TEST(PosixTerminalTest, ASignalRestoresTheTerminalThenEndsTheProgram) {
  termios modes_while_changed{};
  const ChildRun run = RunOnPty(
      [] {
        std::unique_ptr<PosixTerminal> terminal = PosixTerminal::Open();
        if (!terminal) _exit(2);
        const TerminalSize size = terminal->Size();
        if (size.rows != 30 || size.columns != 100) _exit(3);
        terminal->SetRestoreSequence("<restored>");
        ChangeModes(*terminal);
        // Written after the modes change, so the parent cannot look at them or send its signal too
        // early.
        terminal->Write("ready");
        // No key is ever sent, so this read blocks until the signal ends the child; status 4 would
        // mean that it returned.
        char byte = 0;
        (void)!read(terminal->Descriptor(), &byte, 1);
        _exit(4);
      },
      [&](int master, pid_t child) {
        EXPECT_EQ(ReadUntil(master, "ready"), "ready");
        modes_while_changed = ModesOf(master);
        kill(child, SIGTERM);
      });
  // Without this check, a child that never changed the modes would pass the ones below.
  EXPECT_EQ(modes_while_changed.c_lflag & ECHO, 0u);
  ASSERT_TRUE(WIFSIGNALED(run.status)) << "status " << run.status;
  EXPECT_EQ(WTERMSIG(run.status), SIGTERM);
  EXPECT_EQ(run.output, "<restored>");
  EXPECT_NE(run.modes_after.c_lflag & ECHO, 0u);
  EXPECT_NE(run.modes_after.c_lflag & ICANON, 0u);
}

// An abort (as an uncaught exception ends a program), a memory fault and the other fatal
// signals restore the terminal as a kill does.
TEST(PosixTerminalTest, AFatalSignalRestoresTheTerminalThenEndsTheProgram) {
  const struct {
    const char* name;
    int signal_number;
    void (*end)();
  } cases[] = {
      {"abort", SIGABRT, [] { std::abort(); }},
      {"a read of an unmapped page", SIGSEGV,
       [] {
         // PROT_NONE allows no access, so the read below faults; volatile keeps the compiler from
         // dropping it.
         void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
         if (page == MAP_FAILED) _exit(5);
         (void)*static_cast<volatile char*>(page);
       }},
      {"SIGBUS", SIGBUS, [] { raise(SIGBUS); }},
      {"SIGFPE", SIGFPE, [] { raise(SIGFPE); }},
      {"SIGPIPE", SIGPIPE, [] { raise(SIGPIPE); }},
  };
  for (const auto& c : cases) {
    const ChildRun run = RunOnPty([&] {
      std::unique_ptr<PosixTerminal> terminal = PosixTerminal::Open();
      if (!terminal) _exit(2);
      terminal->SetRestoreSequence("<restored>");
      ChangeModes(*terminal);
      c.end();
      _exit(4);
    });
    ASSERT_TRUE(WIFSIGNALED(run.status)) << c.name << ": status " << run.status;
    EXPECT_EQ(WTERMSIG(run.status), c.signal_number) << c.name;
    EXPECT_EQ(run.output, "<restored>") << c.name;
    EXPECT_NE(run.modes_after.c_lflag & ECHO, 0u) << c.name;
  }
}

// A released raw pointer means no destructor runs, so the restore seen in the test below comes
// from exit alone.
PosixTerminal* kept_until_exit = nullptr;

TEST(PosixTerminalTest, ExitAndDestructionRestoreOnce) {
  const ChildRun at_exit = RunOnPty([] {
    kept_until_exit = PosixTerminal::Open().release();
    if (kept_until_exit == nullptr) _exit(2);
    kept_until_exit->SetRestoreSequence("<r>");
    ChangeModes(*kept_until_exit);
    // std::exit runs the exit handlers, which _exit would skip.
    std::exit(0);
  });
  EXPECT_TRUE(WIFEXITED(at_exit.status) && WEXITSTATUS(at_exit.status) == 0) << at_exit.status;
  EXPECT_EQ(at_exit.output, "<r>");
  EXPECT_NE(at_exit.modes_after.c_lflag & ECHO, 0u);

  const ChildRun destroyed = RunOnPty([] {
    {
      std::unique_ptr<PosixTerminal> terminal = PosixTerminal::Open();
      if (!terminal) _exit(2);
      terminal->SetRestoreSequence("<r>");
      terminal->Write("a");
      terminal->Restore();
      // With the destructor and the exit that follow, the terminal has four occasions to restore,
      // yet "<r>" may appear once.
      terminal->Restore();
    }
    std::exit(0);
  });
  EXPECT_EQ(destroyed.output, "a<r>");
}

TEST(PosixTerminalTest, AnIgnoredHangupStaysIgnored) {
  const ChildRun run = RunOnPty([] {
    // Set before Open, which must leave it so: otherwise the raise below would end the child
    // before "alive".
    signal(SIGHUP, SIG_IGN);
    std::unique_ptr<PosixTerminal> terminal = PosixTerminal::Open();
    if (!terminal) _exit(2);
    raise(SIGHUP);
    terminal->Write("alive");
    _exit(0);
  });
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  EXPECT_EQ(run.output, "alive");
}

TEST(PosixTerminalTest, AProcessWithoutATerminalGetsNone) {
  const pid_t child = fork();
  if (child == 0) {
    // A forked child leads no process group, so setsid succeeds and leaves it in a new session
    // without a controlling terminal.
    setsid();
    _exit(PosixTerminal::Open() == nullptr ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace board
