// SPDX-License-Identifier: MIT
#include "posix_terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace board {

struct PosixTerminal::RestoreState {
  int fd = -1;
  bool have_modes = false;
  termios modes{};
  std::array<char, kMaxRestoreSequence> sequence{};
  // Written last when the sequence changes, so a signal sees either none or all of it.
  std::atomic<size_t> sequence_length{0};
  std::atomic<bool> restored{false};

  // Writes the sequence and puts the modes back, once. Async-signal-safe.
  void RestoreNow() {
    if (restored.exchange(true)) return;
    (void)WriteAllToDescriptor(fd, std::string_view(sequence.data(), sequence_length.load()));
    if (!have_modes) return;
    // A process in the background may change the modes only while it blocks SIGTTOU;
    // otherwise the restore would stop it.
    sigset_t block;
    sigset_t previous;
    sigemptyset(&block);
    sigaddset(&block, SIGTTOU);
    sigprocmask(SIG_BLOCK, &block, &previous);
    while (tcsetattr(fd, TCSADRAIN, &modes) != 0 && errno == EINTR) {
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
  }
};

namespace {

// Every signal whose default action ends the program (SIGIO aside: the lease code ignores
// it, and SIGTRAP: debuggers use it), faults and aborts among them.
constexpr std::array kTerminatingSignals = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,  SIGABRT, SIGSEGV,
                                            SIGBUS,  SIGILL,  SIGFPE,  SIGSYS,   SIGPIPE, SIGALRM,
                                            SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM};

// The terminal the signal handlers and the exit handler restore.
std::atomic<PosixTerminal::RestoreState*> active_state{nullptr};
std::array<struct sigaction, kTerminatingSignals.size()> previous_actions{};
std::array<bool, kTerminatingSignals.size()> handler_installed{};

void RestoreActiveTerminal() {
  if (PosixTerminal::RestoreState* state = active_state.load()) state->RestoreNow();
}

void OnTerminatingSignal(int signal_number) {
  const int saved_errno = errno;
  RestoreActiveTerminal();
  // End the way the signal would have ended the program: its default action, on return
  // from this handler, when the signal is no longer blocked (a fault that comes again as the
  // instruction is retried meets the default action too).
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  raise(signal_number);
  errno = saved_errno;
}

// A stack for the handlers, so that a fault from an overflowing stack still restores.
void ProvideSignalStack() {
  static std::array<char, 64 * 1024> signal_stack;
  stack_t current{};
  if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) return;
  stack_t stack{};
  stack.ss_sp = signal_stack.data();
  stack.ss_size = signal_stack.size();
  (void)sigaltstack(&stack, nullptr);
}

void InstallHandlers() {
  ProvideSignalStack();
  for (size_t i = 0; i < kTerminatingSignals.size(); ++i) {
    struct sigaction current {};
    if (sigaction(kTerminatingSignals[i], nullptr, &current) != 0) continue;
    // A signal the program was told to ignore (nohup, for one) stays ignored.
    if (current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnTerminatingSignal;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int other : kTerminatingSignals) sigaddset(&action.sa_mask, other);
    handler_installed[i] = sigaction(kTerminatingSignals[i], &action, &previous_actions[i]) == 0;
  }
}

void RemoveHandlers() {
  for (size_t i = 0; i < kTerminatingSignals.size(); ++i) {
    if (!handler_installed[i]) continue;
    sigaction(kTerminatingSignals[i], &previous_actions[i], nullptr);
    handler_installed[i] = false;
  }
}

}  // namespace

bool WriteAllToDescriptor(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

std::unique_ptr<PosixTerminal> PosixTerminal::Open() {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  auto state = std::make_unique<RestoreState>();
  state->fd = fd;
  state->have_modes = tcgetattr(fd, &state->modes) == 0;
  std::unique_ptr<PosixTerminal> terminal(new PosixTerminal(std::move(state)));

  RestoreState* expected = nullptr;
  if (active_state.compare_exchange_strong(expected, terminal->state_.get())) {
    static const bool exit_handler_registered = std::atexit(RestoreActiveTerminal) == 0;
    (void)exit_handler_registered;
    InstallHandlers();
  }
  return terminal;
}

PosixTerminal::PosixTerminal(std::unique_ptr<RestoreState> state) : state_(std::move(state)) {}

PosixTerminal::~PosixTerminal() {
  // The restore itself, not the virtual Restore, which from a destructor reaches no override.
  state_->RestoreNow();
  RestoreState* expected = state_.get();
  if (active_state.compare_exchange_strong(expected, nullptr)) RemoveHandlers();
  ::close(state_->fd);
}

void PosixTerminal::Write(std::string_view bytes) { (void)WriteAllToDescriptor(state_->fd, bytes); }

TerminalSize PosixTerminal::Size() {
  TerminalSize size;
  winsize window{};
  if (ioctl(state_->fd, TIOCGWINSZ, &window) == 0) {
    if (window.ws_row > 0) size.rows = window.ws_row;
    if (window.ws_col > 0) size.columns = window.ws_col;
  }
  return size;
}

void PosixTerminal::Restore() { state_->RestoreNow(); }

void PosixTerminal::SetRestoreSequence(std::string bytes) {
  const size_t length = std::min(bytes.size(), kMaxRestoreSequence);
  state_->sequence_length.store(0);
  std::memcpy(state_->sequence.data(), bytes.data(), length);
  state_->sequence_length.store(length);
}

bool PosixTerminal::SetKeyboardMode(KeyboardMode mode) {
  // A signal that restores the terminal meanwhile also ends the program, so the modes set
  // here never outlive a restore.
  if (!state_->have_modes || state_->restored.load()) return false;
  termios modes = state_->modes;
  if (mode != KeyboardMode::kAsFound) {
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    // CR stays CR (Enter), and Ctrl-S and Ctrl-Q are keys, not flow control.
    modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    if (mode == KeyboardMode::kRawWithoutSignals) modes.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  }
  int result = 0;
  while ((result = tcsetattr(state_->fd, TCSANOW, &modes)) != 0 && errno == EINTR) {
  }
  return result == 0;
}

int PosixTerminal::Descriptor() const { return state_->fd; }

}  // namespace board
