// SPDX-License-Identifier: MIT
#include "files/dos_errors.h"

#include <gtest/gtest.h>

#include <iterator>

namespace board {
namespace {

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

TEST(DosErrorTextTest, GivesDosWordsOrTheNumber) {
  EXPECT_EQ(DosErrorText(dos::kAccessDenied), "Access denied");
  EXPECT_EQ(DosErrorText(dos::kSharingViolation), "Sharing violation");
  EXPECT_EQ(DosErrorText(dos::kDiskFull), "Disk full");
  EXPECT_EQ(DosErrorText(200), "Error 200");
}

}  // namespace
}  // namespace board
