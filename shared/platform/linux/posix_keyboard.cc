// SPDX-License-Identifier: MIT
#include "posix_keyboard.h"

#include <errno.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>

namespace board {

namespace {

using std::chrono::nanoseconds;

// Waits up to `timeout` (rounded up to whole milliseconds) for `fd` to be readable.
InputReady Poll(int fd, nanoseconds timeout, Clock& clock) {
  // A fixed deadline, so that a wait resumed after a signal lasts only for what is left.
  const nanoseconds deadline = clock.Now() + timeout;
  while (true) {
    const nanoseconds left = std::max(deadline - clock.Now(), nanoseconds(0));
    // Rounded up, or a wait of 0.5 ms would become 0 and end at once: 1,500,000 ns gives 2 ms, 0
    // stays 0.
    const auto milliseconds = std::min<int64_t>((left.count() + 999'999) / 1'000'000, INT_MAX);
    pollfd entry{fd, POLLIN, 0};
    const int ready = poll(&entry, 1, static_cast<int>(milliseconds));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return InputReady::kNever;
    if (ready == 0) return InputReady::kTimedOut;
    // Tested before a hangup counts, so bytes that came ahead of it can still be read.
    if ((entry.revents & POLLIN) != 0) return InputReady::kReadable;
    return InputReady::kNever;  // hung up, or no such descriptor
  }
}

}  // namespace

PosixKeySource::PosixKeySource(std::shared_ptr<PosixTerminal> terminal, Clock& clock)
    : terminal_(std::move(terminal)), clock_(clock) {
  if (!terminal_) return;
  // A job in the background leaves the terminal to the foreground (changing its modes would
  // stop it).
  const int fd = terminal_->Descriptor();
  // A failed tcgetpgrp returns -1, which matches no group, so it too leaves the source without a
  // keyboard.
  if (tcgetpgrp(fd) != getpgrp()) return;
  if (terminal_->SetKeyboardMode(KeyboardMode::kRaw)) {
    keyboard_fd_ = fd;
    standard_input_ = StandardInputKind::kTerminal;
  }
}

PosixKeySource::~PosixKeySource() {
  if (keyboard_fd_ >= 0) (void)terminal_->SetKeyboardMode(KeyboardMode::kAsFound);
}

// Either kind of input means the terminal here, so the argument makes no difference.
InputReady PosixKeySource::WaitForInput(KeyInput /*input*/, nanoseconds timeout) {
  if (keyboard_fd_ < 0) return InputReady::kNever;
  return Poll(keyboard_fd_, timeout, clock_);
}

std::string PosixKeySource::ReadStandardInput(size_t limit) {
  if (keyboard_fd_ < 0) return {};
  std::array<char, 4096> buffer{};
  pollfd entry{keyboard_fd_, POLLIN, 0};
  int ready = 0;
  // A look without waiting: in raw mode (VMIN 1) the read below would block if nothing had been
  // typed. One call returns at most 4096 bytes, whatever the limit.
  while ((ready = poll(&entry, 1, 0)) < 0 && errno == EINTR) {
  }
  if (ready <= 0 || (entry.revents & POLLIN) == 0) return {};
  ssize_t n = 0;
  while ((n = read(keyboard_fd_, buffer.data(), std::min(limit, buffer.size()))) < 0 &&
         errno == EINTR) {
  }
  if (n <= 0) return {};
  return std::string(buffer.data(), static_cast<size_t>(n));
}

void PosixKeySource::DiscardTyped() {
  if (keyboard_fd_ >= 0) tcflush(keyboard_fd_, TCIFLUSH);
}

void PosixKeySource::SetCtrlC(CtrlC mode) {
  // Without this check a background job would switch the modes its constructor left alone, and a
  // null terminal_ would be dereferenced.
  if (keyboard_fd_ < 0) return;
  (void)terminal_->SetKeyboardMode(mode == CtrlC::kIsAKey ? KeyboardMode::kRawWithoutSignals
                                                          : KeyboardMode::kRaw);
}

}  // namespace board
