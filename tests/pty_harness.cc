// SPDX-License-Identifier: MIT
#include "pty_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "screen/cp437.h"

namespace board {

namespace {

// Runs a program on a pseudo-terminal and draws its output on a libvterm screen, where tests read
// text, colours and the cursor. Nothing is read in the background: output moves when Wait,
// WaitForText or a SendInput that meets a full terminal calls Pump, which hands the bytes to Feed.
// The screen getters therefore show the state as of the last pump. Once exit_ is set the child
// counts as finished, and it is neither waited for nor killed by the destructor. Rows and columns
// count from 1 here and from 0 in libvterm.
constexpr std::chrono::milliseconds kPollSlice{50};
// After the program exits, output a grandchild still writes is waited for this long.
constexpr std::chrono::milliseconds kQuietAfterExit{300};

// The pointers borrow the strings' storage, so the strings must stay alive and unchanged while the
// result is used. The closing null marks the end for execve.
std::vector<char*> Pointers(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (const std::string& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// For the forked child. The reason is taken before the writes can change errno, and _exit keeps
// the child from flushing stdio buffers or running exit handlers copied from the test.
void ChildFails(const char* what) {
  const char* reason = strerror(errno);
  (void)!write(STDERR_FILENO, what, strlen(what));
  (void)!write(STDERR_FILENO, ": ", 2);
  (void)!write(STDERR_FILENO, reason, strlen(reason));
  _exit(127);
}

// A null path leaves the stream on the terminal. O_CLOEXEC applies to the first descriptor alone:
// the copy dup2 makes does not carry it, so the target survives execve.
void ChildRedirect(const std::string* path, int target, int flags) {
  if (path == nullptr) return;
  const int fd = open(path->c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) ChildFails(path->c_str());
  if (dup2(fd, target) < 0) ChildFails("dup2");
  close(fd);
}

// Picks one to four bytes by the size of the code point: U+2588 falls in the three-byte range and
// becomes E2 96 88.
void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string TrimRight(std::string text) {
  // For an all-blank or empty text the search gives npos, and npos + 1 wraps to 0, so everything
  // is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const PtyExit& exit) {
  switch (exit.kind) {
    case PtyExit::Kind::kExited:
      return out << "exited with " << exit.code;
    case PtyExit::Kind::kSignaled:
      return out << "killed by signal " << exit.code;
    case PtyExit::Kind::kTimedOut:
      return out << "timed out and killed";
    case PtyExit::Kind::kNotStarted:
      return out << "not started";
  }
  return out;
}

// The timeout runs from construction and covers the whole session, not each wait.
PtySession::PtySession(PtyOptions options)
    : options_(std::move(options)), deadline_(std::chrono::steady_clock::now() + options_.timeout) {
  vt_ = vterm_new(options_.rows, options_.columns);
  vterm_set_utf8(vt_, options_.utf8 ? 1 : 0);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);

  if (options_.argv.empty()) {
    start_error_ = "no program given";
    exit_ = PtyExit{};
    return;
  }
  // Everything the child needs is made before the fork: after it only system calls run.
  std::vector<char*> argv = Pointers(options_.argv);
  std::vector<char*> environment = Pointers(options_.environment);
  winsize window{};
  window.ws_row = static_cast<unsigned short>(options_.rows);
  window.ws_col = static_cast<unsigned short>(options_.columns);
  const std::string* stdin_path = options_.stdin_path ? &*options_.stdin_path : nullptr;
  const std::string* stdout_path = options_.stdout_path ? &*options_.stdout_path : nullptr;
  const std::string* stderr_path = options_.stderr_path ? &*options_.stderr_path : nullptr;

  // The child gets the terminal's other side as its controlling terminal and its three standard
  // streams. The window size matches the libvterm screen, so a program that asks for it lays out
  // its output for the same grid.
  pid_ = forkpty(&master_, nullptr, nullptr, &window);
  if (pid_ < 0) {
    start_error_ = std::string("forkpty: ") + strerror(errno);
    exit_ = PtyExit{};
    return;
  }
  if (pid_ == 0) {
    sigset_t none;
    sigemptyset(&none);
    // A blocked or ignored signal stays so across execve, hence the empty mask here and the
    // default actions below.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD}) {
      signal(signal_number, SIG_DFL);
    }
    // Comes before the redirections, so relative paths in the options start from the working
    // directory.
    if (chdir(options_.working_directory.c_str()) != 0) ChildFails("chdir");
    ChildRedirect(stdin_path, STDIN_FILENO, O_RDONLY);
    ChildRedirect(stdout_path, STDOUT_FILENO, O_WRONLY | O_CREAT | O_TRUNC);
    ChildRedirect(stderr_path, STDERR_FILENO, O_WRONLY | O_CREAT | O_TRUNC);
    execve(argv[0], argv.data(), environment.data());
    ChildFails(argv[0]);
  }
  // Keeps programs started later from inheriting the master, which would hold this terminal open
  // after the session closes it.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
}

PtySession::~PtySession() {
  // With exit_ set the child is already reaped and its pid may belong to another process, so it
  // must not be killed.
  if (pid_ > 0 && !exit_.has_value()) {
    Kill();
    ReapIfExited(0);
  }
  if (master_ >= 0) close(master_);
  vterm_free(vt_);
}

void PtySession::Feed(const char* bytes, size_t size) {
  // The raw bytes are kept beside the drawn screen; Wait also compares their size to notice new
  // output.
  output_.append(bytes, size);
  vterm_input_write(vt_, bytes, size);
  // Answers to the program's queries (cursor position, device attributes) go back to it.
  char reply[4096];
  size_t length = 0;
  while ((length = vterm_output_read(vt_, reply, sizeof reply)) > 0) {
    size_t sent = 0;
    while (sent < length) {
      const ssize_t n = write(master_, reply + sent, length - sent);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
  }
}

// Makes at most one read. True means the terminal may still give more, not that bytes came: an
// empty slice or an interrupted call returns true as well, so callers loop on their own condition
// and deadline.
bool PtySession::Pump(TimePoint deadline) {
  if (terminal_closed_ || master_ < 0) return false;
  const auto now = std::chrono::steady_clock::now();
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
  // With 2 s left this waits 50 ms, with 20 ms left 20 ms, and past the deadline 0, which still
  // picks up waiting output. The short slice lets Wait look for the child's exit while the
  // terminal is silent.
  const int wait_ms =
      static_cast<int>(std::clamp(left, std::chrono::milliseconds(0), kPollSlice).count());
  pollfd entry{master_, POLLIN, 0};
  const int ready = poll(&entry, 1, wait_ms);
  if (ready < 0) return errno == EINTR;
  if (ready == 0) return true;
  char buffer[65536];
  const ssize_t n = read(master_, buffer, sizeof buffer);
  if (n > 0) {
    Feed(buffer, static_cast<size_t>(n));
    return true;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  // EIO: every descriptor of the terminal's other side is closed.
  terminal_closed_ = true;
  return false;
}

// With WNOHANG a running child leaves exit_ empty; with 0 the call blocks until the child ends.
// The early return matters because a reaped pid cannot be waited for again.
void PtySession::ReapIfExited(int options) {
  if (pid_ <= 0 || exit_.has_value()) return;
  int status = 0;
  pid_t result = 0;
  do {
    result = waitpid(pid_, &status, options);
  } while (result < 0 && errno == EINTR);
  if (result != pid_) return;
  if (WIFEXITED(status)) {
    exit_ = PtyExit{PtyExit::Kind::kExited, WEXITSTATUS(status)};
  } else if (WIFSIGNALED(status)) {
    exit_ = PtyExit{PtyExit::Kind::kSignaled, WTERMSIG(status)};
  }
}

// Only sends the signal; the caller follows with ReapIfExited(0) to collect the child.
void PtySession::Kill() {
  if (pid_ > 0) kill(pid_, SIGKILL);
}

void PtySession::SendInput(std::string_view bytes) {
  while (!bytes.empty() && master_ >= 0) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // Reading the program's output here can free one that is stuck writing and so not taking its
      // input.
      Pump(std::chrono::steady_clock::now() + kPollSlice);
      continue;
    }
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// Looks at the screen before the clock, so text already drawn is found even with a zero timeout.
// The session's deadline caps the timeout given.
bool PtySession::WaitForText(std::string_view text, std::chrono::milliseconds timeout) {
  const TimePoint deadline = std::min(deadline_, std::chrono::steady_clock::now() + timeout);
  while (true) {
    if (ScreenText().find(text) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (!Pump(deadline)) {
      return ScreenText().find(text) != std::string::npos;
    }
  }
}

// Keeps reading after the program exits, so the screen holds its last output. A later call returns
// the stored result, which lets a test print it in a failure message.
PtyExit PtySession::Wait() {
  if (pid_ <= 0) return exit_.value_or(PtyExit{});
  bool timed_out = false;
  std::optional<TimePoint> quiet_since;
  while (!terminal_closed_) {
    if (std::chrono::steady_clock::now() >= deadline_) {
      // A program that exited in time keeps its real result, even if something else held the
      // terminal until the deadline.
      timed_out = !exit_.has_value();
      break;
    }
    const size_t before = output_.size();
    Pump(deadline_);
    ReapIfExited(WNOHANG);
    if (exit_.has_value()) {
      // The program is gone; something it left behind may still hold the terminal.
      const auto now = std::chrono::steady_clock::now();
      // New output restarts the quiet period: bytes seen 200 ms after the exit move the end of the
      // wait to about 500 ms.
      if (output_.size() != before || !quiet_since) quiet_since = now;
      if (now - *quiet_since >= kQuietAfterExit) break;
    }
  }
  if (timed_out) {
    Kill();
    ReapIfExited(0);
    // Replaces the SIGKILL result just reaped, so a timeout does not read as a crash.
    exit_ = PtyExit{PtyExit::Kind::kTimedOut, 0};
    return *exit_;
  }
  // The terminal closed: the program ends now, or is made to by the run's limit.
  while (!exit_.has_value()) {
    ReapIfExited(WNOHANG);
    if (exit_.has_value()) break;
    if (std::chrono::steady_clock::now() >= deadline_) {
      Kill();
      ReapIfExited(0);
      exit_ = PtyExit{PtyExit::Kind::kTimedOut, 0};
      break;
    }
    // A closed terminal gives poll nothing to wait on, so the exit is checked every few
    // milliseconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return *exit_;
}

bool PtySession::InRange(int row, int column) const {
  return row >= 1 && row <= options_.rows && column >= 1 && column <= options_.columns;
}

// Returns 0 for an empty cell as well as for a place off the screen, and only the first code point
// of a cell with combining marks.
uint32_t PtySession::CharAt(int row, int column) const {
  if (!InRange(row, column)) return 0;
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return cell.chars[0];
}

// Gives one character per column, but a character may take several bytes, so a byte offset in the
// text is not a column.
std::string PtySession::RowText(int row) const {
  std::string text;
  if (row < 1 || row > options_.rows) return text;
  for (int column = 1; column <= options_.columns; ++column) {
    const uint32_t c = CharAt(row, column);
    AppendUtf8(text, c == 0 ? ' ' : c);
  }
  return text;
}

std::string PtySession::TrimmedRowText(int row) const { return TrimRight(RowText(row)); }

// Blank rows stay as empty lines, so the line number in the text is the screen row.
std::string PtySession::ScreenText() const {
  std::string text;
  for (int row = 1; row <= options_.rows; ++row) {
    if (row > 1) text += '\n';
    text += TrimmedRowText(row);
  }
  return text;
}

int PtySession::Cp437At(int row, int column) const {
  // Checked here because CharAt's 0 for a place off the screen would otherwise come back as a
  // space, 32.
  if (!InRange(row, column)) return -1;
  const uint32_t c = CharAt(row, column);
  const std::optional<uint8_t> byte = Cp437FromCodePoint(c == 0 ? U' ' : char32_t{c});
  return byte.has_value() ? *byte : -1;
}

// Returns the palette index, or -1 off the screen and for a colour given as RGB.
int PtySession::ForegroundAt(int row, int column) const {
  if (!InRange(row, column)) return -1;
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return VTERM_COLOR_IS_INDEXED(&cell.fg) ? cell.fg.indexed.idx : -1;
}

int PtySession::BackgroundAt(int row, int column) const {
  if (!InRange(row, column)) return -1;
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return VTERM_COLOR_IS_INDEXED(&cell.bg) ? cell.bg.indexed.idx : -1;
}

bool PtySession::BlinkAt(int row, int column) const {
  if (!InRange(row, column)) return false;
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return cell.attrs.blink != 0;
}

bool PtySession::BoldAt(int row, int column) const {
  if (!InRange(row, column)) return false;
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return cell.attrs.bold != 0;
}

// Asking through the master reports the modes the program set on its side, such as echo or raw
// input.
std::optional<termios> PtySession::TerminalModes() const {
  termios modes{};
  if (master_ < 0 || tcgetattr(master_, &modes) != 0) return std::nullopt;
  return modes;
}

PtyCursor PtySession::Cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &position);
  return {position.row + 1, position.col + 1};
}

}  // namespace board
