// SPDX-License-Identifier: MIT
#include "windows_write_behind.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_contents.h"
#include "files/dos_errors.h"
#include "read_ahead_cases.h"
#include "scratch_directory.h"
#include "windows_file_system.h"

namespace board {
namespace {

constexpr size_t kLarge = WindowsWriteBehind::kSmallestWrite;

// Writes through the file system, whose large writes of a disk file are made behind.
class WindowsWriteBehindTest : public testing::Test {
 protected:
  // Opens `path` emptied, for writing and reading.
  int OpenEmpty(const std::string& path) {
    WriteAll(path, "");
    return files_.Open(path, Access::kReadWrite, Sharing::kDenyNone, Creation::kEmptyExisting)
        .value;
  }
  // Writes `bytes` from a buffer the caller spoils right after, as a channel reuses its own.
  SysResult<size_t> WriteSpoiled(int handle, const std::string& bytes) {
    std::vector<char> buffer(bytes.begin(), bytes.end());
    const SysResult<size_t> written = files_.Write(handle, buffer.data(), buffer.size());
    std::fill(buffer.begin(), buffer.end(), '!');
    return written;
  }

  ScratchDirectory scratch_{"windows-write-behind"};
  std::string path_ = (scratch_.Path() / "LISTING.###").string();
  WindowsFileSystem files_;
};

TEST_F(WindowsWriteBehindTest, WritesLandInTheirOrderWhateverTheirSizes) {
  const std::vector<std::vector<size_t>> cases = {
      {4 * kLarge, 4 * kLarge, 4 * kLarge},
      {kLarge, 10, kLarge + 3, 1, 3 * kLarge},
      {7, kLarge - 1, kLarge, kLarge - 1},
      {kLarge},
  };
  for (const std::vector<size_t>& sizes : cases) {
    const int handle = OpenEmpty(path_);
    ASSERT_GT(handle, 2);
    std::string expected;
    char first = 'a';
    for (const size_t size : sizes) {
      const std::string bytes = ReadAheadPattern(size, first++);
      const SysResult<size_t> written = WriteSpoiled(handle, bytes);
      ASSERT_TRUE(written.ok());
      ASSERT_EQ(written.value, size);
      expected += bytes;
    }
    // The position and size are those of every write made, seen before a sync.
    EXPECT_EQ(files_.Seek(handle, 0, SeekFrom::kCurrent).value,
              static_cast<int64_t>(expected.size()));
    EXPECT_EQ(files_.StatusOf(handle).value.identity.size, static_cast<int64_t>(expected.size()));
    EXPECT_EQ(Number(files_.Sync(handle)), 0);
    EXPECT_EQ(Number(files_.Close(handle)), 0);
    EXPECT_EQ(ReadAll(path_), expected) << sizes.size() << " writes";
  }
}

TEST_F(WindowsWriteBehindTest, AnotherHandlesReadOfTheFileSeesTheWrite) {
  const int writer = OpenEmpty(path_);
  ASSERT_GT(writer, 2);
  const int reader =
      files_.Open(path_, Access::kRead, Sharing::kDenyNone, Creation::kExistingOnly).value;
  ASSERT_GT(reader, 2);
  const std::string bytes = ReadAheadPattern(4 * kLarge);
  ASSERT_EQ(WriteSpoiled(writer, bytes).value, bytes.size());
  // A short read, and one large enough to be read ahead of.
  std::string got(100, '\0');
  ASSERT_EQ(files_.Read(reader, got.data(), got.size()).value, got.size());
  EXPECT_EQ(got, bytes.substr(0, got.size()));
  got.assign(kLarge, '\0');
  ASSERT_EQ(files_.Read(reader, got.data(), got.size()).value, got.size());
  EXPECT_EQ(got, bytes.substr(100, kLarge));
  EXPECT_EQ(Number(files_.Close(reader)), 0);
  EXPECT_EQ(Number(files_.Close(writer)), 0);
}

TEST_F(WindowsWriteBehindTest, AFailedWriteIsReportedByTheHandlesNextWriteSyncOrClose) {
  WriteAll(path_, "");
  enum class Next { kLargeWrite, kSmallWrite, kSync, kClose };
  for (const Next next : {Next::kLargeWrite, Next::kSmallWrite, Next::kSync, Next::kClose}) {
    // Open for reading only: the system refuses each write.
    const int refusing =
        files_.Open(path_, Access::kRead, Sharing::kDenyNone, Creation::kExistingOnly).value;
    ASSERT_GT(refusing, 2);
    const int other = OpenEmpty(path_ + "2");
    ASSERT_GT(other, 2);
    const std::string bytes(kLarge, 'x');
    const SysResult<size_t> behind = files_.Write(refusing, bytes.data(), bytes.size());
    ASSERT_TRUE(behind.ok());
    ASSERT_EQ(behind.value, bytes.size());
    // Another handle's calls do not take the error.
    EXPECT_EQ(Number(files_.Sync(other)), 0);
    DosErrorNumber reported = dos::kNone;
    switch (next) {
      case Next::kLargeWrite:
        reported = files_.Write(refusing, bytes.data(), bytes.size()).error;
        break;
      case Next::kSmallWrite:
        reported = files_.Write(refusing, "y", 1).error;
        break;
      case Next::kSync:
        reported = files_.Sync(refusing);
        break;
      case Next::kClose:
        reported = files_.Close(refusing);
        break;
    }
    EXPECT_EQ(reported, dos::kAccessDenied) << static_cast<int>(next);
    if (next != Next::kClose) (void)files_.Close(refusing);
    EXPECT_EQ(Number(files_.Close(other)), 0);
  }
}

}  // namespace
}  // namespace board
