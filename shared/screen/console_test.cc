// SPDX-License-Identifier: MIT
#include "screen/console.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "model_display.h"

namespace board {
namespace {

// Checks the console against a real text screen, with a model display and a list of channel writes
// around it. The tests call the console and then read cells, attributes, cursor and recorded
// writes. Positions passed to the console count from 1, while those read back from the screen
// count from 0, so the expected values are one lower.
class RecordingChannels : public ChannelWriter {
 public:
  void WriteToChannel(int channel, std::string_view bytes, std::string_view line_end) override {
    writes.emplace_back(channel, std::string(bytes) + std::string(line_end));
  }
  std::vector<std::pair<int, std::string>> writes;
};

// The console holds references to screen and display, so they are declared before it. The channels
// come last and are attached in the constructor's body, when all members exist.
class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest() { console.AttachChannels(&channels); }
  std::string Row(int row) {
    std::array<char, TextScreen::kColumns> buffer{};
    return std::string(screen.RowText(row, buffer));
  }
  TextScreen screen;
  ModelDisplay display;
  Console console{screen, display};
  RecordingChannels channels;
};

TEST_F(ConsoleTest, CenterLineRoundsTheHalfUp) {
  // The pairs cover both parities and the two ends. Length 79 is the exception, with no padding
  // where the rounding would give 1.
  const std::pair<size_t, int> cases[] = {{1, 40},  {3, 39},  {5, 38},  {21, 30}, {22, 29},
                                          {23, 29}, {38, 21}, {39, 21}, {40, 20}, {68, 6},
                                          {75, 3},  {77, 2},  {79, 0}};
  for (auto [length, padding] : cases) {
    EXPECT_EQ(CenterPadding(length), padding) << length;
    std::string text(length, 'x');
    console.Locate(1, 1);
    console.CenterLine(text);
    EXPECT_EQ(text, std::string(static_cast<size_t>(padding), ' ') + std::string(length, 'x'));
    EXPECT_EQ(Row(0), text) << length;
    EXPECT_EQ(console.Screen().Cursor(), (CursorPosition{1, 0})) << length;
  }
}

TEST_F(ConsoleTest, CenterLinePassesOverEmptyAndOverlongTexts) {
  // 80 is the first length too wide to centre; the cursor and the text must both stay as they
  // were.
  for (size_t length : {size_t{0}, size_t{80}, size_t{120}}) {
    std::string text(length, 'y');
    console.Locate(5, 3);
    console.CenterLine(text);
    EXPECT_EQ(text, std::string(length, 'y'));
    EXPECT_EQ(console.Screen().Cursor(), (CursorPosition{4, 2}));
    EXPECT_EQ(Row(4), "");
  }
}

TEST_F(ConsoleTest, SetColorMasksEachField) {
  // The value 42 has bits 5, 3 and 1 set; bit 5 is dropped and bit 4 is clear, so colour 10
  // without blink remains.
  const struct {
    int foreground, background;
    uint8_t attribute;
  } cases[] = {{7, 0, 0x07},  {15, 0, 0x0F},      {31, 0, 0x8F},     {12, 9, 0x1C},
               {14, 0, 0x0E}, {0x7F, 0xFF, 0xFF}, {32 + 10, 8, 0x0A}};
  for (const auto& c : cases) {
    console.SetColor(c.foreground, c.background);
    console.Locate(1, 1);
    console.PrintText("x");
    EXPECT_EQ(screen.At(0, 0).attribute, c.attribute) << c.foreground << "," << c.background;
  }
}

TEST_F(ConsoleTest, NumbersAreABlankOrMinusThenDigits) {
  const std::pair<int64_t, const char*> cases[] = {{0, " 0"},
                                                   {9, " 9"},
                                                   {-12, "-12"},
                                                   {32767, " 32767"},
                                                   {-32768, "-32768"},
                                                   {1000000, " 1000000"},
                                                   {INT64_MIN, "-9223372036854775808"}};
  for (auto [n, text] : cases) EXPECT_EQ(NumberText(n), text);
  console.Locate(22, 43);
  console.SetColor(12, 0);
  console.PrintNumber(9);
  EXPECT_EQ(Row(21), std::string(42, ' ') + " 9");
  // The number takes columns 43 and 44, so the blank after it is the cell with index 44, and it
  // carries the text's colour.
  EXPECT_EQ(screen.At(21, 44), (Cell{' ', 0x0C}));
  EXPECT_EQ(console.Screen().Cursor(), (CursorPosition{22, 0}));
}

TEST_F(ConsoleTest, PrintLineEndsLinesAndColoursOnlyTheText) {
  console.ClearScreen();
  console.SetColor(14, 0);
  console.PrintText("ab");
  console.PrintLine("");
  console.PrintLine("cd");
  EXPECT_EQ(screen.At(0, 1), (Cell{'b', 0x0E}));
  // The screen was cleared before the colour was set, so this cell shows that ending a line does
  // not colour the rest of it.
  EXPECT_EQ(screen.At(0, 2), (Cell{' ', 0x07}));
  EXPECT_EQ(Row(1), "cd");
  EXPECT_EQ(console.Screen().Cursor(), (CursorPosition{2, 0}));
}

TEST_F(ConsoleTest, PrintAtNeverMovesTheCursor) {
  console.ClearScreen();
  console.Locate(15, 1);
  console.PrintAt(" 12", 13, 18, 14);
  EXPECT_EQ(Row(12), std::string(17, ' ') + " 12");
  // Column 18 is index 17, so the three characters fill indexes 17 to 19.
  EXPECT_EQ(screen.At(12, 19), (Cell{'2', 0x0E}));
  EXPECT_EQ(console.Screen().Cursor(), (CursorPosition{14, 0}));
}

// One character goes a way of its own; it lands where a longer text's first cell would,
// also off the usual columns (a column past the row's end is the next row's first).
TEST_F(ConsoleTest, PrintAtOfOneCharacterWritesWhatARunOfOneCellWrites) {
  const struct {
    int row, column, attribute;
  } cases[] = {{1, 1, 0x1E},  {25, 80, 0x0E}, {13, 81, 0x0E}, {0, 81, 0x0E},
               {0, 80, 0x0E}, {1, 0, 0x0E},   {26, 1, 0x0E},  {25, 81, 0x0E},
               {7, 40, 255},  {7, 41, -1},    {7, 42, 0x10F}};
  for (const auto& c : cases) {
    TextScreen expected;
    expected.Clear(0x07);
    expected.WriteCells(c.row - 1, c.column - 1, "#", c.attribute);
    console.SetColor(colour::kLightGrey, colour::kBlack);
    console.ClearScreen();
    const uint64_t version = screen.Version();
    console.PrintAt("#", c.row, c.column, c.attribute);
    for (int row = 0; row < TextScreen::kRows; ++row) {
      for (int column = 0; column < TextScreen::kColumns; ++column) {
        ASSERT_EQ(screen.At(row, column), expected.At(row, column))
            << c.row << "," << c.column << " at " << row << "," << column;
      }
    }
    // The 1 taken off stands for the Clear on the fresh screen, so only the changes made by the
    // single write are compared.
    EXPECT_EQ(screen.Version() - version, expected.Version() - 1) << c.row << "," << c.column;
  }
}

TEST_F(ConsoleTest, AChannelTargetTakesTextUntilALineEnds) {
  console.SelectOutput(OutputTarget::Channel(2));
  console.PrintText("head");
  console.PrintText("");
  console.PrintLine("tail");
  console.PrintText("screen");
  // The empty text makes no write, and the line arrives with its CR LF in one piece. The text
  // after it goes to the screen, because PrintLine reset the target.
  const std::vector<std::pair<int, std::string>> expected = {{2, "head"}, {2, "tail\r\n"}};
  EXPECT_EQ(channels.writes, expected);
  EXPECT_EQ(Row(0), "screen");
}

}  // namespace
}  // namespace board
