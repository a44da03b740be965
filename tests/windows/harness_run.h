// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace board {

// What the console harness read back from the console.
struct ConsoleDump {
  std::vector<std::string> rows;        // UTF-8, 80 cells each
  std::vector<std::string> attributes;  // two hex digits a cell
  std::string cursor;                   // "ROW COLUMN"
  std::string input_mode;               // the console input mode left, in hex
};

// A path of the build (a Linux path) as wine's Z: drive shows it.
[[nodiscard]] std::wstring WindowsPath(const std::string& path);

// A fresh empty file in the temporary directory.
[[nodiscard]] std::wstring ScratchFile();

// Runs a command line and answers its exit code (-1 when it could not start).
int RunCommand(std::wstring command_line, unsigned long flags = 0);

// Reads a file the harness wrote (empty when there is none).
[[nodiscard]] ConsoleDump ReadDump(const std::wstring& path);

// Runs `program` (a build path, then `arguments`) on the harness with `options` and reads the
// console back, expecting `expected_exit` from the harness.
ConsoleDump RunOnHarness(const std::string& program, const std::wstring& arguments,
                         const std::wstring& options, int expected_exit = 0);

// A program running on the harness while the test goes on.
class HarnessRun {
 public:
  // Starts `program` with `arguments` on the harness with `options`; --mark FILE in the
  // options is this run's MarkPath().
  HarnessRun(const std::string& program, const std::wstring& arguments,
             const std::wstring& options);
  HarnessRun(const HarnessRun&) = delete;
  HarnessRun& operator=(const HarnessRun&) = delete;
  ~HarnessRun();

  // The file the harness writes the screen to once the awaited text showed.
  [[nodiscard]] const std::wstring& MarkPath() const { return mark_; }
  // Waits until the mark is written (true) or the harness ended without it (false).
  [[nodiscard]] bool WaitForMark();
  // Waits for the harness to end; answers its exit code and the final screen.
  ConsoleDump Finish(int& exit_code);

 private:
  std::wstring output_;
  std::wstring mark_;
  void* process_ = nullptr;
};

}  // namespace board
