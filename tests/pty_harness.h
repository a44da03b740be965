// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace board {

// The terminal palette indexes that the programs' BIOS colours arrive as (BIOS order is
// not ANSI order: BIOS 12, light red, is ANSI bright red, 9).
namespace palette {
inline constexpr int kBlack = 0;
inline constexpr int kLightGrey = 7;
inline constexpr int kLightRed = 9;
inline constexpr int kLightGreen = 10;
inline constexpr int kYellow = 11;
inline constexpr int kBrightWhite = 15;
}  // namespace palette

// How to run a program in a pseudo-terminal.
struct PtyOptions {
  std::vector<std::string> argv;         // argv[0] is the executable's path
  std::vector<std::string> environment;  // the complete environment, "NAME=value" each
  std::string working_directory = ".";
  std::optional<std::string> stdout_path;  // standard output to this file (created, emptied)
  std::optional<std::string> stderr_path;  // standard error to this file (created, emptied)
  std::optional<std::string> stdin_path;   // standard input from this file (or /dev/null)
  int rows = 25;
  int columns = 80;
  // Whether the terminal decodes UTF-8, or takes each byte as a character (ISO 8859-1).
  bool utf8 = true;
  // The whole run's limit: past it the program is killed and the run has failed.
  std::chrono::milliseconds timeout{60'000};
};

// How a program in a pseudo-terminal ended.
struct PtyExit {
  enum class Kind { kExited, kSignaled, kTimedOut, kNotStarted };
  Kind kind = Kind::kNotStarted;
  int code = 0;  // exit code, or the signal that ended it
  [[nodiscard]] bool ExitedWith(int exit_code) const {
    return kind == Kind::kExited && code == exit_code;
  }
  friend std::ostream& operator<<(std::ostream& out, const PtyExit& exit);
};

// A 1-based cursor position.
struct PtyCursor {
  int row = 0;
  int column = 0;
  friend bool operator==(const PtyCursor&, const PtyCursor&) = default;
  friend std::ostream& operator<<(std::ostream& out, const PtyCursor& cursor) {
    return out << "(" << cursor.row << "," << cursor.column << ")";
  }
};

// A program running in a pseudo-terminal whose output is read into a terminal emulator, so
// that a test sees what a person would. The emulator answers the program's queries through
// the pseudo-terminal. Rows and columns are 1-based.
class PtySession {
 public:
  // Starts the program. The session kills it at the end if it still runs.
  explicit PtySession(PtyOptions options);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Types bytes at the program's terminal (keys as a terminal sends them).
  void SendInput(std::string_view bytes);
  // Reads the program's output until `text` shows on the screen; false when the program
  // ended, or `timeout` or the run's limit passed, first.
  [[nodiscard]] bool WaitForText(std::string_view text,
                                 std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Reads the program's output until it ends (killing it at the run's limit) and returns how
  // it ended. Later calls return the same.
  PtyExit Wait();

  // A row as UTF-8 of every column, empty cells as blanks.
  [[nodiscard]] std::string RowText(int row) const;
  // A row as UTF-8 with the trailing blanks removed.
  [[nodiscard]] std::string TrimmedRowText(int row) const;
  // Every row trimmed, joined by "\n" (for failure messages).
  [[nodiscard]] std::string ScreenText() const;
  // The code page 437 byte whose glyph a cell shows (an empty cell is 20h), or -1.
  [[nodiscard]] int Cp437At(int row, int column) const;
  // A cell's palette indexes (-1 for the terminal's default colour) and blink.
  [[nodiscard]] int ForegroundAt(int row, int column) const;
  [[nodiscard]] int BackgroundAt(int row, int column) const;
  [[nodiscard]] bool BlinkAt(int row, int column) const;
  [[nodiscard]] bool BoldAt(int row, int column) const;
  // The terminal's cursor.
  [[nodiscard]] PtyCursor Cursor() const;
  // The terminal's modes now (as the program set or left them), or nothing.
  [[nodiscard]] std::optional<termios> TerminalModes() const;
  // Every byte the program wrote to the terminal.
  [[nodiscard]] const std::string& Output() const { return output_; }
  // Why the program could not be started, empty when it was.
  [[nodiscard]] const std::string& StartError() const { return start_error_; }

 private:
  using TimePoint = std::chrono::steady_clock::time_point;

  // Reads what arrives until `deadline` or for one short poll; false once the terminal
  // closed.
  bool Pump(TimePoint deadline);
  void Feed(const char* bytes, size_t size);
  void ReapIfExited(int options);
  void Kill();
  [[nodiscard]] bool InRange(int row, int column) const;
  [[nodiscard]] uint32_t CharAt(int row, int column) const;

  PtyOptions options_;
  TimePoint deadline_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  pid_t pid_ = -1;
  bool terminal_closed_ = false;
  std::optional<PtyExit> exit_;
  std::string output_;
  std::string start_error_;
};

}  // namespace board
