// SPDX-License-Identifier: MIT
#include "read_ahead_calls.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "read_ahead_cases.h"
#include "scratch_directory.h"

namespace board {
namespace {

constexpr size_t kBlock = ReadAheadCalls::kSmallestRead;

// Real calls whose reads ahead (ReadAt) are counted, and fail while a test says so.
class WatchedCalls : public ForwardingLinuxCalls {
 public:
  WatchedCalls() : ForwardingLinuxCalls(RealLinuxCalls()) {}
  LinuxResult<size_t> ReadAt(int fd, void* buffer, size_t size, int64_t offset) override {
    ++reads_at;
    if (failing) return {0, EIO};
    return ForwardingLinuxCalls::ReadAt(fd, buffer, size, offset);
  }
  std::atomic<int> reads_at{0};
  std::atomic<bool> failing{false};
};

class ReadAheadCallsTest : public testing::Test {
 protected:
  void SetUp() override {
    content_ = ReadAheadPattern(4 * kBlock + 1234);
    std::ofstream(path_, std::ios::binary) << content_;
    fd_ = inner_.Open(path_, Access::kRead, Creation::kExistingOnly).value;
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override {
    if (fd_ >= 0) (void)calls_.Close(fd_);
  }
  // Reads `size` bytes and checks them and the position against the file at `at`.
  void ExpectRead(size_t size, size_t& at) {
    std::vector<char> buffer(size);
    const LinuxResult<size_t> got = calls_.Read(fd_, buffer.data(), size);
    ASSERT_TRUE(got.ok());
    const size_t expected = std::min(size, content_.size() - at);
    ASSERT_EQ(got.value, expected) << "at " << at;
    EXPECT_EQ(std::string(buffer.data(), got.value), content_.substr(at, expected)) << "at " << at;
    at += got.value;
    EXPECT_EQ(inner_.Seek(fd_, 0, SeekFrom::kCurrent).value, static_cast<int64_t>(at));
  }

  // Reads `size` bytes at a time until the end, as long as each read is right.
  void ReadToTheEnd(size_t size, size_t& at) {
    while (at < content_.size() && !HasFatalFailure()) ExpectRead(size, at);
  }

  ScratchDirectory scratch_{"read-ahead-calls-test"};
  std::string path_ = (scratch_.Path() / "LISTING").string();
  std::string content_;
  WatchedCalls inner_;
  ReadAheadCalls calls_{inner_};
  int fd_ = -1;
};

TEST_F(ReadAheadCallsTest, ReadsGiveTheFilesBytesWhateverTheirSizesAndSeeks) {
  for (const std::vector<long>& reads : ReadAheadCases(kBlock)) {
    ASSERT_TRUE(inner_.Seek(fd_, 0, SeekFrom::kStart).ok());
    size_t at = 0;
    for (const long size : reads) {
      if (size < 0) {
        at -= static_cast<size_t>(-size);
        ASSERT_TRUE(calls_.Seek(fd_, size, SeekFrom::kCurrent).ok());
        continue;
      }
      ExpectRead(static_cast<size_t>(size), at);
    }
    ExpectRead(kBlock, at);
    EXPECT_EQ(at, content_.size());
  }
  EXPECT_GT(inner_.reads_at, 0) << "nothing was read ahead";
}

TEST_F(ReadAheadCallsTest, WhatTheFileGainedOrWasWrittenMeanwhileIsRead) {
  size_t at = 0;
  ExpectRead(kBlock, at);
  // A duplicate shares the position: its read moves it past the block read ahead's start.
  const int duplicate = inner_.Duplicate(fd_).value;
  ASSERT_GE(duplicate, 0);
  char skipped[100];
  ASSERT_EQ(inner_.Read(duplicate, skipped, sizeof skipped).value, sizeof skipped);
  at += sizeof skipped;
  (void)inner_.Close(duplicate);
  ExpectRead(kBlock, at);
  // Written through another descriptor once the next block was read ahead.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const int writer = inner_.Open(path_, Access::kWrite, Creation::kExistingOnly).value;
  ASSERT_GE(writer, 0);
  const std::string changed(kBlock, 'Z');
  ASSERT_TRUE(inner_.Seek(writer, static_cast<int64_t>(at), SeekFrom::kStart).ok());
  ASSERT_EQ(calls_.Write(writer, changed.data(), changed.size()).value, changed.size());
  content_.replace(at, kBlock, changed);
  ExpectRead(kBlock, at);
  // Written by another process once the next block was read ahead, then locked: a read after
  // a lock sees what was written before it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::string locked(kBlock, 'L');
  ASSERT_TRUE(inner_.Seek(writer, static_cast<int64_t>(at), SeekFrom::kStart).ok());
  ASSERT_EQ(inner_.Write(writer, locked.data(), locked.size()).value, locked.size());
  content_.replace(at, kBlock, locked);
  ASSERT_EQ(calls_.LockExclusive(fd_, LockWait::kNoWait), 0);
  ExpectRead(kBlock, at);
  // Read to its end, then appended to: what was added is read.
  ReadToTheEnd(2 * kBlock, at);
  const std::string added = ReadAheadPattern(kBlock + 77);
  ASSERT_TRUE(inner_.Seek(writer, 0, SeekFrom::kEnd).ok());
  ASSERT_EQ(inner_.Write(writer, added.data(), added.size()).value, added.size());
  content_ += added;
  ExpectRead(2 * kBlock, at);
  EXPECT_EQ(at, content_.size());
  (void)inner_.Close(writer);
}

TEST_F(ReadAheadCallsTest, AFailedReadAheadIsReadAgainAndAShortFileOrAPipeNeverReadAhead) {
  inner_.failing = true;
  size_t at = 0;
  ReadToTheEnd(kBlock, at);
  EXPECT_GT(inner_.reads_at, 0);
  inner_.failing = false;
  // Closing waits for the read ahead in flight: none is counted after this.
  EXPECT_EQ(calls_.Close(fd_), 0);
  fd_ = -1;

  // A short file is read whole by one read, with nothing to read ahead.
  const int reads_before = inner_.reads_at;
  const std::string short_path = (scratch_.Path() / "SHORT").string();
  std::ofstream(short_path, std::ios::binary) << "A.ZIP 1 12-01-26 x\r\n";
  const int short_file = calls_.Open(short_path, Access::kRead, Creation::kExistingOnly).value;
  std::vector<char> buffer(kBlock);
  EXPECT_EQ(calls_.Read(short_file, buffer.data(), buffer.size()).value, 20u);
  EXPECT_EQ(calls_.Read(short_file, buffer.data(), buffer.size()).value, 0u);
  (void)calls_.Close(short_file);

  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], "line\r\n", 6), 6);
  EXPECT_EQ(calls_.Read(ends[0], buffer.data(), buffer.size()).value, 6u);
  ASSERT_EQ(write(ends[1], "more\r\n", 6), 6);
  EXPECT_EQ(calls_.Read(ends[0], buffer.data(), buffer.size()).value, 6u);
  EXPECT_EQ(inner_.reads_at, reads_before);
  (void)calls_.Close(ends[0]);
  (void)calls_.Close(ends[1]);
}

TEST_F(ReadAheadCallsTest, ADescriptorClosedWhileReadAheadIsClosed) {
  size_t at = 0;
  ExpectRead(kBlock, at);
  EXPECT_EQ(calls_.Close(fd_), 0);
  EXPECT_EQ(fcntl(fd_, F_GETFD), -1);
  fd_ = -1;
}

}  // namespace
}  // namespace board
