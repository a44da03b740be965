#include <gtest/gtest.h>

#include <cerrno>

#include "linux_calls.h"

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
    EXPECT_EQ(DosErrorNumber(c.linux_error), c.dos_error) << "errno " << c.linux_error;
  }
}

}  // namespace
}  // namespace board
