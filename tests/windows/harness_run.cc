// SPDX-License-Identifier: MIT
#include "harness_run.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace board {

namespace {

// Starts a command line; the process handle, or nullptr when it could not start.
HANDLE Start(std::wstring command_line, DWORD flags) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it gets this function's own mutable copy of
  // the string.
  if (CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr,
                     &startup, &process) == 0) {
    return nullptr;
  }
  // Only the process handle goes on to the caller, who must close it; WaitForExit does.
  CloseHandle(process.hThread);
  return process.hProcess;
}

// Takes over the handle and closes it, so a caller must not use it again.
int WaitForExit(HANDLE process) {
  WaitForSingleObject(process, INFINITE);  // the harness bounds its own run
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return static_cast<int>(code);
}

std::wstring HarnessLine(const std::string& program, const std::wstring& arguments,
                         const std::wstring& options, const std::wstring& output) {
  // `arguments` follows the program's closing quote directly, so it must bring its own leading
  // space, as in L" --version". What stands before the -- is for the harness, what follows it is
  // the program and its arguments.
  return L"\"" + WindowsPath(CONSOLE_HARNESS_PATH) + L"\" " + options + L" \"" + output +
         L"\" -- \"" + WindowsPath(program) + L"\"" + arguments;
}

}  // namespace

// Expects an absolute path: /build/a.exe becomes Z:\build\a.exe.
std::wstring WindowsPath(const std::string& path) {
  std::wstring windows = L"Z:";
  for (const char c : path) windows += c == '/' ? L'\\' : static_cast<wchar_t>(c);
  return windows;
}

std::wstring ScratchFile() {
  wchar_t directory[MAX_PATH];
  wchar_t file[MAX_PATH];
  GetTempPathW(MAX_PATH, directory);
  // With 0 as the number, Windows picks an unused name and creates the file, which reserves the
  // name.
  GetTempFileNameW(directory, L"chd", 0, file);
  return file;
}

int RunCommand(std::wstring command_line, unsigned long flags) {
  const HANDLE process = Start(std::move(command_line), flags);
  return process == nullptr ? -1 : WaitForExit(process);
}

ConsoleDump ReadDump(const std::wstring& path) {
  ConsoleDump dump;
  std::string contents;
  if (FILE* read = _wfopen(path.c_str(), L"rb")) {
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, read)) > 0) contents.append(buffer, n);
    std::fclose(read);
  }
  std::istringstream file(contents);
  std::string line;
  while (dump.rows.size() < 25 && std::getline(file, line)) dump.rows.push_back(line);
  while (dump.attributes.size() < 25 && std::getline(file, line)) dump.attributes.push_back(line);
  // "cursor 2 10" gives "2 10". A line with another prefix is used up all the same.
  if (std::getline(file, line) && line.rfind("cursor ", 0) == 0) dump.cursor = line.substr(7);
  if (std::getline(file, line) && line.rfind("input mode ", 0) == 0) {
    dump.input_mode = line.substr(11);
  }
  return dump;
}

ConsoleDump RunOnHarness(const std::string& program, const std::wstring& arguments,
                         const std::wstring& options, int expected_exit) {
  const std::wstring output = ScratchFile();
  // A wrong exit code is recorded without returning, so the screen is still read and the file
  // deleted.
  EXPECT_EQ(RunCommand(HarnessLine(program, arguments, options, output)), expected_exit);
  ConsoleDump dump = ReadDump(output);
  DeleteFileW(output.c_str());
  return dump;
}

HarnessRun::HarnessRun(const std::string& program, const std::wstring& arguments,
                       const std::wstring& options)
    : output_(ScratchFile()), mark_(output_ + L".mark") {
  // Named after the output, which stays while the run lasts, so that no other run's scratch
  // file can take the name before the mark is made.
  process_ =
      Start(HarnessLine(program, arguments, options + L" --mark \"" + mark_ + L"\"", output_), 0);
  EXPECT_NE(process_, nullptr);
}

HarnessRun::~HarnessRun() {
  // Without a Finish() the handle is still open here; the harness must end before its files are
  // deleted.
  if (process_ != nullptr) (void)WaitForExit(process_);
  DeleteFileW(output_.c_str());
  DeleteFileW(mark_.c_str());
}

bool HarnessRun::WaitForMark() {
  while (process_ != nullptr) {
    if (GetFileAttributesW(mark_.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    if (WaitForSingleObject(process_, 50) == WAIT_OBJECT_0) {
      // The mark may have been written between the check above and the harness's end, so look once
      // more.
      return GetFileAttributesW(mark_.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
  }
  return false;
}

ConsoleDump HarnessRun::Finish(int& exit_code) {
  exit_code = process_ == nullptr ? -1 : WaitForExit(process_);
  // WaitForExit closed the handle; null keeps the destructor from waiting on it again.
  process_ = nullptr;
  return ReadDump(output_);
}

}  // namespace board
