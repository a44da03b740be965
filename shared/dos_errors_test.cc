#include "dos_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace board {
namespace {

TEST(DosErrorNumberTest, MapsPlatformErrorsByMeaning) {
  const struct {
    int posix_error;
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
    EXPECT_EQ(DosErrorNumber(c.posix_error), c.dos_error) << "errno " << c.posix_error;
  }
}

TEST(DosErrorTableEntryTest, GivesTheTableEntryForEveryNumber) {
  const uint16_t expected[] = {0,   127, 53,  76, 78, 75, 52, 127, 127, 127, 127, 127,
                               127, 127, 127, 77, 75, 74, 53, 64,  58,  61,  67,  62,
                               80,  81,  82,  83, 84, 73, 85, 86,  87,  127};
  for (uint16_t number = 0; number < std::size(expected); ++number) {
    EXPECT_EQ(DosErrorTableEntry(number), expected[number]) << "DOS error " << number;
  }
  for (uint16_t number : {uint16_t{34}, uint16_t{86}, uint16_t{0xFFFF}}) {
    EXPECT_EQ(DosErrorTableEntry(number), 127) << "DOS error " << number;
  }
}

TEST(DosErrorTableEntryTest, NamedNumbersGiveTheirCodes) {
  EXPECT_EQ(DosErrorTableEntry(dos::kFileNotFound), 53);
  EXPECT_EQ(DosErrorTableEntry(dos::kPathNotFound), 76);
  EXPECT_EQ(DosErrorTableEntry(dos::kAccessDenied), 75);
  EXPECT_EQ(DosErrorTableEntry(dos::kNotSameDevice), 74);
  EXPECT_EQ(DosErrorTableEntry(dos::kNoMoreFiles), 53);
  EXPECT_EQ(DosErrorTableEntry(dos::kBadName), 64);
  EXPECT_EQ(DosErrorTableEntry(dos::kRenameTarget), 58);
  EXPECT_EQ(DosErrorTableEntry(dos::kSharingViolation), 87);
}

}  // namespace
}  // namespace board
