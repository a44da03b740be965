// SPDX-License-Identifier: MIT
#include "files/dos_errors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <type_traits>

namespace board {
namespace {

// Whether two kinds of error code can be compared as they are.
template <typename A, typename B>
concept Comparable = requires(A a, B b) {
  // The concept asks only whether this expression compiles. It is false for a pair of types that
  // has no operator== and no implicit conversion leading to one.
  a == b;
};

// The kinds of error code never meet without a conversion: a DOS error number, a channel
// error code and a DOS error table code of the same number are not the same code, and none
// is a plain number.
static_assert(!Comparable<DosErrorNumber, ChannelError>);
static_assert(!Comparable<DosErrorNumber, DosTableCode>);
static_assert(!Comparable<ChannelError, DosTableCode>);
static_assert(!Comparable<DosErrorNumber, uint16_t>);
static_assert(!Comparable<ChannelError, uint16_t>);
static_assert(!Comparable<DosTableCode, uint16_t>);
// FailureCode has an operator== for DosErrorNumber and for ChannelError only, so a plain number
// has to go through Number first.
static_assert(!Comparable<FailureCode, uint16_t>);
static_assert(!Comparable<FailureCode, DosTableCode>);
static_assert(!std::is_convertible_v<uint16_t, DosErrorNumber>);
static_assert(!std::is_convertible_v<DosErrorNumber, uint16_t>);
// Both kinds have to pass through FailureOf, because that is where a channel error code gets its
// kChannelBit; an implicit conversion could lose the kind.
static_assert(!std::is_convertible_v<DosErrorNumber, FailureCode>);
static_assert(!std::is_convertible_v<ChannelError, FailureCode>);
// A failure cannot stand alone as a condition; callers have to compare it with kNone.
static_assert(!std::is_convertible_v<FailureCode, bool>);
// ErrCode's failures are as small as the number they stand for.
static_assert(sizeof(FailureCode) == sizeof(uint16_t));
// Both codes are number 1, but they are stored as 0x0001 and 0x8001, so they differ until Number
// strips the bit.
static_assert(FailureOf(dos::kInvalidFunction) != FailureOf(err::kBadMode));
static_assert(Number(FailureOf(dos::kInvalidFunction)) == Number(FailureOf(err::kBadMode)));

// Takes the numbers both kinds use, 1 and 6, through FailureOf and back, so that a lost or
// misplaced kChannelBit shows up as two failures that compare equal or convert to the wrong kind.
TEST(FailureCodeTest, KeepsTheKindOfACodeWhereTheNumbersCollide) {
  const struct {
    DosErrorNumber dos_number;
    ChannelError channel_error;
  } collisions[] = {{dos::kInvalidFunction, err::kBadMode},
                    {dos::kInvalidHandle, err::kBadChannel}};
  for (const auto& c : collisions) {
    const FailureCode dos_failure = FailureOf(c.dos_number);
    const FailureCode channel_failure = FailureOf(c.channel_error);
    EXPECT_NE(dos_failure, channel_failure) << Number(c.dos_number);
    EXPECT_EQ(Number(dos_failure), Number(channel_failure)) << Number(c.dos_number);
    // These four comparisons use the mixed operator== overloads, which wrap the right-hand code
    // with FailureOf before comparing.
    EXPECT_EQ(dos_failure, c.dos_number);
    EXPECT_NE(dos_failure, c.channel_error);
    EXPECT_EQ(channel_failure, c.channel_error);
    EXPECT_NE(channel_failure, c.dos_number);
    EXPECT_EQ(DosErrorOf(dos_failure), c.dos_number);
    EXPECT_EQ(ChannelErrorOf(dos_failure), err::kNone);
    EXPECT_EQ(ChannelErrorOf(channel_failure), c.channel_error);
    // Asking for the wrong kind gives kNone, so kNone from DosErrorOf alone does not mean success.
    EXPECT_EQ(DosErrorOf(channel_failure), dos::kNone);
  }
  EXPECT_EQ(FailureOf(dos::kNone), FailureCode::kNone);
  // A channel kNone must not carry kChannelBit: 0x8000 would differ from FailureCode::kNone and
  // read as a failure.
  EXPECT_EQ(FailureOf(err::kNone), FailureCode::kNone);
  EXPECT_NE(FailureOf(err::kEndOfData), FailureCode::kNone);
  // The largest named DOS number, 1000 (0x03E8), still lies below 0x8000 and so leaves the bit
  // clear.
  EXPECT_FALSE(IsChannelError(FailureOf(dos::kNotDosName)));
  EXPECT_TRUE(IsChannelError(FailureOf(err::kEndOfData)));
  EXPECT_EQ(Number(FailureOf(err::kEndOfData)), 62);
  EXPECT_EQ(Number(FailureOf(dos::kNotDosName)), 1000);
}

TEST(DosErrorTableEntryTest, GivesTheTableEntryForEveryNumber) {
  // A second copy of the table, so an entry changed, dropped or shifted there fails here; an
  // intended change has to be made in both.
  const uint16_t expected[] = {0,   127, 53,  76, 78, 75, 52, 127, 127, 127, 127, 127,
                               127, 127, 127, 77, 75, 74, 53, 64,  58,  61,  67,  62,
                               80,  81,  82,  83, 84, 73, 85, 86,  87,  127};
  for (size_t i = 0; i < std::size(expected); ++i) {
    const auto number = static_cast<uint16_t>(i);
    EXPECT_EQ(Number(DosErrorTableEntry(DosErrorNumber{number})), expected[i])
        << "DOS error " << number;
  }
  // Beyond the table: 34 is the first number without an entry, and 0xFFFF the largest the type can
  // hold.
  for (uint16_t number : {uint16_t{34}, uint16_t{86}, uint16_t{0xFFFF}}) {
    EXPECT_EQ(Number(DosErrorTableEntry(DosErrorNumber{number})), 127) << "DOS error " << number;
  }
}

TEST(DosErrorTableEntryTest, NamedNumbersGiveTheirCodes) {
  EXPECT_EQ(Number(DosErrorTableEntry(dos::kFileNotFound)), 53);
  EXPECT_EQ(Number(DosErrorTableEntry(dos::kPathNotFound)), 76);
  EXPECT_EQ(Number(DosErrorTableEntry(dos::kAccessDenied)), 75);
  EXPECT_EQ(Number(DosErrorTableEntry(dos::kNotSameDevice)), 74);
  // The same code as kFileNotFound, so a table code cannot be turned back into its DOS number.
  EXPECT_EQ(Number(DosErrorTableEntry(dos::kNoMoreFiles)), 53);
  EXPECT_EQ(Number(DosErrorTableEntry(dos::kBadName)), 64);
  EXPECT_EQ(Number(DosErrorTableEntry(dos::kRenameTarget)), 58);
  EXPECT_EQ(Number(DosErrorTableEntry(dos::kSharingViolation)), 87);
}

TEST(DosErrorTextTest, GivesDosWordsOrTheNumber) {
  EXPECT_EQ(DosErrorText(dos::kAccessDenied), "Access denied");
  EXPECT_EQ(DosErrorText(dos::kSharingViolation), "Sharing violation");
  EXPECT_EQ(DosErrorText(dos::kDiskFull), "Disk full");
  // The enumeration has a fixed underlying type, so it can hold 200 though no enumerator has that
  // value.
  EXPECT_EQ(DosErrorText(DosErrorNumber{200}), "Error 200");
}

}  // namespace
}  // namespace board
