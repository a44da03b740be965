// SPDX-License-Identifier: MIT
#include "windows_errors.h"

#include <gtest/gtest.h>

#include "files/dos_errors.h"

namespace board {
namespace {

// Checks the mapping of Win32 error codes to DOS numbers, its variant for failed writes, and the
// record both keep of the last Win32 code behind a DOS number.
TEST(WindowsErrorsTest, Win32CodesBecomeTheirDosNumbers) {
  struct Case {
    uint32_t win32;
    DosErrorNumber dos;
  };
  const Case cases[] = {
      {0, dos::kNone},
      {2, dos::kFileNotFound},
      {3, dos::kPathNotFound},
      {5, dos::kAccessDenied},
      {32, dos::kSharingViolation},
      {33, dos::kLockViolation},
      {80, dos::kFileExists},
      {183, dos::kAccessDenied},
      {1177, dos::kSharingViolation},
      {206, dos::kPathNotFound},
      {112, dos::kWriteFault},
      {1450, dos::kInvalidFunction},  // no DOS meaning
      {90, dos::kInvalidFunction},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosErrorFromWin32(c.win32), c.dos) << c.win32;
  }
}

TEST(WindowsErrorsTest, AFullDiskOnAWriteIsDiskFull) {
  // Code 112 is kWriteFault in the general mapping above but kDiskFull here, while 5 means the
  // same in both.
  EXPECT_EQ(DosWriteErrorFromWin32(112), dos::kDiskFull);
  EXPECT_EQ(DosWriteErrorFromWin32(39), dos::kDiskFull);
  EXPECT_EQ(DosWriteErrorFromWin32(5), dos::kAccessDenied);
}

TEST(WindowsErrorsTest, TheLastWin32ErrorOfEachDosNumberIsKept) {
  (void)DosErrorFromWin32(1177);
  // Codes 1177 and 32 share one DOS number, so the later call must replace the earlier code.
  EXPECT_EQ(LastWin32ErrorFor(dos::kSharingViolation), 1177u);
  (void)DosErrorFromWin32(32);
  EXPECT_EQ(LastWin32ErrorFor(dos::kSharingViolation), 32u);
  (void)DosWriteErrorFromWin32(112);
  EXPECT_EQ(LastWin32ErrorFor(dos::kDiskFull), 112u);
}

}  // namespace
}  // namespace board
