// SPDX-License-Identifier: MIT
#include "windows_key_source.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "fake_clock.h"

namespace board {
namespace {

using std::chrono::milliseconds;

// Standard input replaced by `handle` while the fixture lives.
class StandardInputAs {
 public:
  explicit StandardInputAs(HANDLE handle) : found_(GetStdHandle(STD_INPUT_HANDLE)) {
    SetStdHandle(STD_INPUT_HANDLE, handle);
  }
  ~StandardInputAs() { SetStdHandle(STD_INPUT_HANDLE, found_); }

 private:
  HANDLE found_;
};

void WriteAll(HANDLE handle, const std::string& bytes) {
  DWORD written = 0;
  ASSERT_NE(WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr),
            0);
  ASSERT_EQ(written, bytes.size());
}

// A script's pipe or file as standard input holds no keys: the keys come from the console
// alone, and the bytes stay for whoever reads standard input next.
TEST(WindowsKeySourceTest, ARedirectedStandardInputGivesNoKeys) {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_NE(CreatePipe(&read_end, &write_end, nullptr, 0), 0);
  WriteAll(write_end, "L1\r\nL2\r\n");
  wchar_t directory[MAX_PATH];
  wchar_t path[MAX_PATH];
  GetTempPathW(MAX_PATH, directory);
  GetTempFileNameW(directory, L"key", 0, path);
  HANDLE writer = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  WriteAll(writer, "N\r");
  CloseHandle(writer);
  HANDLE file =
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  for (const HANDLE input : {read_end, file}) {
    const StandardInputAs redirected(input);
    FakeClock clock;
    WindowsKeySource keys(clock);
    EXPECT_NE(keys.WaitForInput(KeyInput::kStandardInput, milliseconds(30)), InputReady::kReadable);
    EXPECT_EQ(keys.ReadStandardInput(8), "");
  }
  char bytes[8] = {};
  DWORD read = 0;
  EXPECT_NE(ReadFile(read_end, bytes, 2, &read, nullptr), 0);
  EXPECT_EQ(std::string(bytes, read), "L1");
  EXPECT_NE(ReadFile(file, bytes, 2, &read, nullptr), 0);
  EXPECT_EQ(std::string(bytes, read), "N\r");
  CloseHandle(write_end);
  CloseHandle(read_end);
  CloseHandle(file);
  DeleteFileW(path);
}

}  // namespace
}  // namespace board
