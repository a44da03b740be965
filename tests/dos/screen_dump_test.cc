// SPDX-License-Identifier: MIT
#include "screen_dump.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace board {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A dump of a blank light-grey screen with the trailer given.
std::string BlankDump(const std::string& trailer) {
  std::string bytes;
  // Two bytes a cell, a space and attribute 07h, make 4000 bytes for the 2000 cells; a six-byte
  // trailer completes a valid dump.
  for (int cell = 0; cell < ScreenDump::kRows * ScreenDump::kColumns; ++cell) bytes += " \x07";
  // Appended in place: GCC 12 at -O3 sees a false overlap in `bytes + trailer`.
  bytes.append(trailer);
  return bytes;
}

TEST(ScreenDumpTest, ReadsCellsCursorAndTheVideoBytes) {
  std::string bytes = BlankDump(std::string("\x04\x09\x03\x50\x18\xB8", 6));
  // Row 2 (zero-based 1), columns 3 and 4: "Hi" in yellow on blue.
  bytes.replace((1 * 80 + 3) * 2, 4, "H\x1Ei\x1E");
  const std::optional<ScreenDump> dump = ScreenDump::Parse(bytes);
  ASSERT_TRUE(dump.has_value());
  EXPECT_EQ(dump->At(1, 3), (Cell{'H', 0x1E}));
  // The first cell after the text is still blank, so the four-byte replacement neither shifted nor
  // overwrote its neighbours.
  EXPECT_EQ(dump->At(1, 5), (Cell{' ', 0x07}));
  // Only trailing blanks go; the three leading ones stay and keep the text at its column.
  EXPECT_EQ(dump->RowText(1), "   Hi");
  EXPECT_EQ(dump->RowText(0), "");
  EXPECT_EQ(dump->Cursor(), (CursorPosition{4, 9}));
  EXPECT_EQ(dump->Mode(), 3);
  EXPECT_EQ(dump->Columns(), 80);
  EXPECT_EQ(dump->RowsByte(), 24);
  EXPECT_EQ(dump->Segment(), 0xB800);
}

TEST(ScreenDumpTest, RefusesBytesOfTheWrongSize) {
  EXPECT_FALSE(ScreenDump::Parse("").has_value());
  // The explicit length matters because the literal starts with a NUL, which would otherwise end
  // the string at once. One byte short here and one too many below pin the size from both sides.
  EXPECT_FALSE(ScreenDump::Parse(BlankDump(std::string("\x00\x00\x03\x50\x18", 5))).has_value());
  EXPECT_FALSE(ScreenDump::Parse(BlankDump(std::string(7, '\0'))).has_value());
}

TEST(ScreenDumpTest, DifferencesNameEachCellAndTheCursor) {
  TextScreen expected;
  expected.Clear(0x07);
  // A zero trailer still parses, since only the size is checked, and its cursor at 0, 0 matches
  // the cleared screen.
  EXPECT_THAT(Differences(*ScreenDump::Parse(BlankDump(std::string(6, '\0'))), expected),
              IsEmpty());
  std::string bytes = BlankDump(std::string("\x00\x02\x03\x50\x18\xB8", 6));
  bytes[0] = 'A';
  // Index (1920 + 79) * 2 + 1 = 3999 is the last cell's attribute, the final byte before the
  // trailer.
  bytes[(24 * 80 + 79) * 2 + 1] = '\x70';
  EXPECT_THAT(Differences(*ScreenDump::Parse(bytes), expected),
              ElementsAre("row 1 column 1: 41 'A' in 07, expected 20 ' ' in 07",
                          "row 25 column 80: 20 ' ' in 70, expected 20 ' ' in 07",
                          "cursor at row 1 column 3, expected row 1 column 1"));
}

}  // namespace
}  // namespace board
