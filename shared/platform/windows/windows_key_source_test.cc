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

TEST(WindowsKeySourceTest, APipedStandardInputGivesItsBytesAsTheyArriveThenEnds) {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_NE(CreatePipe(&read_end, &write_end, nullptr, 0), 0);
  const StandardInputAs redirected(read_end);
  FakeClock clock;
  WindowsKeySource keys(clock);
  EXPECT_EQ(keys.StandardInput(), StandardInputKind::kPlainBytes);

  // Nothing yet: the wait runs out on the (scripted) clock.
  EXPECT_EQ(keys.WaitForInput(KeyInput::kStandardInput, milliseconds(30)), InputReady::kTimedOut);
  EXPECT_GE(clock.Now(), milliseconds(30));
  EXPECT_EQ(keys.ReadStandardInput(8), "");

  WriteAll(write_end, std::string("y\0;\r", 4));
  EXPECT_EQ(keys.WaitForInput(KeyInput::kStandardInput, milliseconds(0)), InputReady::kReadable);
  EXPECT_EQ(keys.ReadStandardInput(1), "y");
  EXPECT_EQ(keys.ReadStandardInput(8), std::string("\0;\r", 3));

  CloseHandle(write_end);
  EXPECT_EQ(keys.WaitForInput(KeyInput::kStandardInput, milliseconds(30)), InputReady::kNever);
  EXPECT_EQ(keys.ReadStandardInput(8), "");
  CloseHandle(read_end);
}

TEST(WindowsKeySourceTest, AFileAsStandardInputGivesItsBytesThenEnds) {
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
  {
    const StandardInputAs redirected(file);
    FakeClock clock;
    WindowsKeySource keys(clock);
    EXPECT_EQ(keys.WaitForInput(KeyInput::kStandardInput, milliseconds(0)), InputReady::kReadable);
    EXPECT_EQ(keys.ReadStandardInput(8), "N\r");
    EXPECT_EQ(keys.WaitForInput(KeyInput::kStandardInput, milliseconds(0)), InputReady::kNever);
  }
  CloseHandle(file);
  DeleteFileW(path);
}

}  // namespace
}  // namespace board
