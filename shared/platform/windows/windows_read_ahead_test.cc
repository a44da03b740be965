// SPDX-License-Identifier: MIT
#include "windows_read_ahead.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_contents.h"
#include "read_ahead_cases.h"
#include "scratch_directory.h"
#include "windows_file_system.h"

namespace board {
namespace {

// The smallest read that starts a read ahead, 262144 bytes, so a test read of this size or more is
// one that sets the thread to work.
constexpr size_t kBlock = WindowsReadAhead::kSmallestRead;

// Reads through the file system, whose reads of a disk file are read ahead.
class WindowsReadAheadTest : public testing::Test {
 protected:
  void SetUp() override {
    // Four whole blocks and a tail of 1234 bytes, so that the last read in steps of kBlock comes
    // back short.
    content_ = ReadAheadPattern(4 * kBlock + 1234);
    WriteAll(path_, content_);
    handle_ = files_.Open(path_, Access::kRead, Sharing::kDenyNone, Creation::kExistingOnly).value;
    ASSERT_GT(handle_, 2);
  }
  void TearDown() override { (void)files_.Close(handle_); }
  // Reads `size` bytes and checks them against the file at `at`.
  void ExpectRead(size_t size, size_t& at) {
    std::vector<char> buffer(size);
    const SysResult<size_t> got = files_.Read(handle_, buffer.data(), size);
    ASSERT_TRUE(got.ok());
    const size_t expected = std::min(size, content_.size() - at);
    ASSERT_EQ(got.value, expected) << "at " << at;
    EXPECT_EQ(std::string(buffer.data(), got.value), content_.substr(at, expected)) << "at " << at;
    at += got.value;
  }
  // A failed ASSERT leaves only ExpectRead, with `at` unmoved; without the check for a fatal
  // failure the loop would never end.
  void ReadToTheEnd(size_t size, size_t& at) {
    while (at < content_.size() && !HasFatalFailure()) ExpectRead(size, at);
  }

  // Declared before path_, whose initializer asks it for the directory.
  ScratchDirectory scratch_{"windows-read-ahead"};
  std::string path_ = (scratch_.Path() / "LISTING").string();
  std::string content_;
  WindowsFileSystem files_;
  int handle_ = -1;
};

TEST_F(WindowsReadAheadTest, ReadsGiveTheFilesBytesWhateverTheirSizesAndSeeks) {
  for (const std::vector<long>& reads : ReadAheadCases(kBlock)) {
    ASSERT_TRUE(files_.Seek(handle_, 0, SeekFrom::kStart).ok());
    size_t at = 0;
    for (const long size : reads) {
      // A negative entry is a seek back by that many bytes, which must not exceed `at`, as `at` is
      // unsigned.
      if (size < 0) {
        at -= static_cast<size_t>(-size);
        ASSERT_EQ(files_.Seek(handle_, size, SeekFrom::kCurrent).value, static_cast<int64_t>(at));
        continue;
      }
      ExpectRead(static_cast<size_t>(size), at);
    }
    ReadToTheEnd(kBlock, at);
    // The position is where the reads left it, whatever the thread read meanwhile.
    EXPECT_EQ(files_.Seek(handle_, 0, SeekFrom::kCurrent).value, static_cast<int64_t>(at));
  }
}

TEST_F(WindowsReadAheadTest, WhatTheFileGainedOrWasWrittenMeanwhileIsRead) {
  size_t at = 0;
  ExpectRead(kBlock, at);
  // Written through another handle once the next block was read ahead.
  Sleep(50);
  const int writer =
      files_.Open(path_, Access::kWrite, Sharing::kDenyNone, Creation::kExistingOnly).value;
  ASSERT_GT(writer, 2);
  ASSERT_TRUE(files_.Seek(writer, static_cast<int64_t>(at), SeekFrom::kStart).ok());
  // The write covers the very block the thread was asked for, bytes 262144 to 524287, so stale
  // bytes would show in the next read.
  const std::string changed(kBlock, 'Z');
  ASSERT_EQ(files_.Write(writer, changed.data(), changed.size()).value, changed.size());
  content_.replace(at, kBlock, changed);
  ExpectRead(kBlock, at);
  // Read to its end, then appended to: what was added is read.
  ReadToTheEnd(2 * kBlock, at);
  const std::string added = ReadAheadPattern(kBlock + 77, 'A');
  ASSERT_TRUE(files_.Seek(writer, 0, SeekFrom::kEnd).ok());
  ASSERT_EQ(files_.Write(writer, added.data(), added.size()).value, added.size());
  content_ += added;
  // Asks for 524288 bytes where only the 262221 added ones are left: an end of file met earlier
  // must not be remembered.
  ExpectRead(2 * kBlock, at);
  EXPECT_EQ(at, content_.size());
  (void)files_.Close(writer);
}

TEST(WindowsReadAheadPipeTest, APipeIsReadAsItComesNeverAhead) {
  HANDLE reader = nullptr;
  HANDLE writer = nullptr;
  ASSERT_TRUE(CreatePipe(&reader, &writer, nullptr, 0));
  WindowsReadAhead read_ahead;
  // Large enough to start a read ahead by size alone, so only the kind of handle can prevent it.
  std::vector<char> buffer(kBlock);
  DWORD written = 0;
  for (const char* line : {"line\r\n", "more\r\n"}) {
    // Written before the read, since reading an empty pipe on this one thread would wait forever.
    ASSERT_TRUE(WriteFile(writer, line, 6, &written, nullptr));
    const WindowsResult<DWORD> got =
        read_ahead.Read(reader, buffer.data(), static_cast<DWORD>(buffer.size()));
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(std::string(buffer.data(), got.value), line);
  }
  CloseHandle(reader);
  CloseHandle(writer);
}

}  // namespace
}  // namespace board
