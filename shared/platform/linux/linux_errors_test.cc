// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "files/dos_errors.h"
#include "files/file_system.h"
#include "linux_calls.h"
#include "program/failure_causes.h"

namespace board {
namespace {

TEST(DosErrorNumberTest, MapsPlatformErrorsByMeaning) {
  const struct {
    int linux_error;
    uint16_t dos_error;
  } cases[] = {
      {0, 0},       {ENOENT, 2},       {ENOTDIR, 3},    {ENAMETOOLONG, 3}, {ELOOP, 3},
      {EMFILE, 4},  {ENFILE, 4},       {EACCES, 5},     {EPERM, 5},        {EEXIST, 5},
      {EISDIR, 5},  {ENOTEMPTY, 5},    {EROFS, 5},      {EBADF, 6},        {ENOMEM, 8},
      {EXDEV, 17},  {ENXIO, 21},       {ENODEV, 21},    {ENOMEDIUM, 21},   {EIO, 23},
      {ENOSPC, 29}, {EDQUOT, 29},      {EFBIG, 29},     {ETXTBSY, 32},     {EBUSY, 32},
      {EAGAIN, 33}, {EWOULDBLOCK, 33}, {EDEADLK, 33},   {ENOLCK, 33},      {EINVAL, 1},
      {ENOSYS, 1},  {EOPNOTSUPP, 1},   {ECONNRESET, 1}, {-1, 1},           {100000, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Number(DosErrorFromLinux(c.linux_error)), c.dos_error) << "errno " << c.linux_error;
  }
}

// A log line names the reason the system gave for the failure behind a DOS error number.
TEST(FailureReasonTest, NamesTheSystemsReasonForTheLastFailureOfEachNumber) {
  FileSystem& files = RealFileSystem();
  const SysResult<int> missing = files.Open("/nonexistent-directory/x", Access::kRead,
                                            Sharing::kDenyNone, Creation::kExistingOnly);
  ASSERT_EQ(missing.error, dos::kFileNotFound);
  EXPECT_EQ(FailureReason(missing.error), "No such file or directory");

  const SysResult<int> directory =
      files.Open("/tmp", Access::kWrite, Sharing::kDenyNone, Creation::kExistingOnly);
  ASSERT_EQ(directory.error, dos::kAccessDenied);
  EXPECT_EQ(FailureReason(directory.error), "Is a directory");

  // A device is no file to open by name; written to, a full one says so.
  const SysResult<int> device =
      files.Open("/dev/full", Access::kWrite, Sharing::kDenyNone, Creation::kExistingOnly);
  ASSERT_EQ(device.error, dos::kAccessDenied);
  EXPECT_EQ(FailureReason(device.error), "Not a regular file");
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  const SysResult<size_t> written = files.Write(full, "x", 1);
  ::close(full);
  ASSERT_EQ(written.error, dos::kDiskFull);
  // A channel's own code for a full disk, too.
  EXPECT_EQ(FailureReason(FailureOf(err::kDiskFull)), "No space left on device");
  EXPECT_EQ(FailureReason(dos::kDiskFull), "No space left on device");

  // The layer's own causes, which no system call reported.
  EXPECT_EQ(FailureReason(kOutOfMemory), "Out of memory");
  EXPECT_EQ(FailureReason(dos::kBadName), "Path too long");
}

}  // namespace
}  // namespace board
