// SPDX-License-Identifier: MIT
#include "screen/text_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace board {
namespace {

// Checks the text screen through its public calls: cursor moves, wrapping and scrolling, the
// colours cells take or keep, clipping of direct writes, and what the two kinds of listener hear.
// Row and Type turn cells and bytes into strings, so that most cases read as text in and text out.
// The recording listeners at the end append what they hear in order, which lets one comparison
// check both content and sequence.
std::string Row(const TextScreen& screen, int row) {
  std::array<char, TextScreen::kColumns> buffer{};
  return std::string(screen.RowText(row, buffer));
}

void Type(TextScreen& screen, std::string_view bytes, uint8_t attribute = 0x0E) {
  for (char c : bytes) screen.Teletype(static_cast<uint8_t>(c), attribute);
}

struct TeletypeCase {
  const char* name;
  CursorPosition start;
  std::string bytes;
  CursorPosition cursor;  // where the cursor ends
  int row;                // a row to look at afterwards
  std::string row_text;
};

TEST(TextScreenTeletype, MovesTheCursorByTheBiosRules) {
  // In the CR case a and b land in columns 5 and 6 of row 3, then X lands in column 0, which
  // leaves four blanks between them. In the wrap case x and y fill columns 78 and 79, so z opens
  // row 6. In the last case the text typed on row 24 is found on row 23, and the cursor keeps its
  // column 6.
  const TeletypeCase cases[] = {
      {"plain text advances", {0, 0}, "abc", {0, 3}, 0, "abc"},
      {"CR goes to column 1", {3, 5}, "ab\rX", {3, 1}, 3, "X    ab"},
      {"LF goes one row down, same column", {3, 2}, "a\nb", {4, 4}, 4, "   b"},
      {"BS stops at column 1", {2, 1}, "\b\b\bZ", {2, 1}, 2, "Z"},
      {"BS steps back one column", {2, 3}, "\bY", {2, 3}, 2, "  Y"},
      {"bell changes nothing", {1, 0}, "\a", {1, 0}, 1, ""},
      {"column 80 wraps to the next row", {5, 78}, "xyz", {6, 1}, 6, "z"},
      {"control glyphs are drawn and advance", {0, 0}, "\x01\x1b\x7f", {0, 3}, 0, "\x01\x1b\x7f"},
      {"LF on the last row scrolls", {24, 0}, "bottom\n", {24, 6}, 23, "bottom"},
  };
  for (const TeletypeCase& c : cases) {
    // A new screen for each case, so that no text or cursor is carried over from the one before.
    TextScreen screen;
    screen.SetCursor(c.start);
    Type(screen, c.bytes);
    EXPECT_EQ(screen.Cursor(), c.cursor) << c.name;
    EXPECT_EQ(Row(screen, c.row), c.row_text) << c.name;
  }
}

TEST(TextScreenStart, TeletypeGoesOnWhereTheLastProgramLeftTheScreen) {
  ScreenContents found;
  const std::string_view prompt = "C:\\PCB>";
  for (size_t i = 0; i < prompt.size(); ++i) {
    found.cells[3 * TextScreen::kColumns + i] = {static_cast<uint8_t>(prompt[i]), 0x1F};
  }
  // The prompt is seven characters long, so the cursor stands in column 7, right behind it.
  found.cursor = {3, static_cast<int>(prompt.size())};
  TextScreen screen;
  const uint64_t version = screen.Version();
  screen.StartFrom(found);
  EXPECT_FALSE(screen.Anchored());
  // A display that compares versions has to notice the taken-over contents.
  EXPECT_NE(screen.Version(), version);
  Type(screen, "moktap\r\n");
  EXPECT_EQ(Row(screen, 3), "C:\\PCB>moktap");
  // Typing began in column 7, so the prompt's own cells keep the colour they were found with.
  EXPECT_EQ(screen.At(3, 0).attribute, 0x1F);
  EXPECT_EQ(screen.Cursor(), (CursorPosition{4, 0}));

  // A cursor off the screen is brought onto it.
  found.cursor = {40, 99};
  screen.StartFrom(found);
  EXPECT_EQ(screen.Cursor(), (CursorPosition{TextScreen::kRows - 1, TextScreen::kColumns - 1}));
}

TEST(TextScreenTeletype, ControlGlyphsKeepTheCellsColour) {
  TextScreen screen;
  screen.Clear(0x1F);
  // The literal is in two parts because a hex escape takes in every hex digit that follows: in one
  // piece, the A would become part of the escape.
  Type(screen,
       "\x01"
       "A",
       0x0C);
  EXPECT_EQ(screen.At(0, 0), (Cell{0x01, 0x1F}));
  EXPECT_EQ(screen.At(0, 1), (Cell{'A', 0x0C}));
}

TEST(TextScreenTeletype, LastCellOfTheScreenScrollsWithColumnOneColour) {
  TextScreen screen;
  screen.Clear(0x07);
  screen.WriteCell(24, 0, 'q', 0x4E);  // the colour the new bottom row inherits
  screen.SetCursor({24, 79});
  // The glyph is drawn at (24, 79), the wrap moves the cursor to (24, 0), and only then does the
  // screen scroll. The new row therefore takes 4Eh from the q in column 0, not 0Ah from the glyph
  // just drawn.
  Type(screen, "!", 0x0A);
  EXPECT_EQ(screen.Cursor(), (CursorPosition{24, 0}));
  EXPECT_EQ(screen.At(23, 79), (Cell{'!', 0x0A}));
  EXPECT_EQ(screen.At(23, 0), (Cell{'q', 0x4E}));
  for (int column = 0; column < TextScreen::kColumns; ++column) {
    EXPECT_EQ(screen.At(24, column), (Cell{' ', 0x4E})) << column;
  }
}

TEST(TextScreenTeletype, LineFeedScrollTakesTheColourUnderTheCursor) {
  TextScreen screen;
  screen.Clear(0x07);
  screen.WriteCell(24, 5, 'x', 0x2F);
  screen.SetCursor({24, 5});
  // Without a wrap the column stays 5, so the blank row takes 2Fh from the x there, although
  // column 0 holds 07h.
  Type(screen, "\n");
  EXPECT_EQ(screen.At(23, 5), (Cell{'x', 0x2F}));
  EXPECT_EQ(screen.At(24, 0), (Cell{' ', 0x2F}));
  EXPECT_EQ(screen.Cursor(), (CursorPosition{24, 5}));
}

TEST(TextScreenCells, WritesRunOnAndKeepColoursWith255) {
  TextScreen screen;
  screen.Clear(0x1E);
  screen.SetCursor({10, 10});
  // Columns 78 and 79 of row 2 take a and b; c and d run on into columns 0 and 1 of row 3.
  screen.WriteCells(2, 78, "abcd", 0x0C);
  EXPECT_EQ(screen.At(2, 78), (Cell{'a', 0x0C}));
  EXPECT_EQ(screen.At(3, 1), (Cell{'d', 0x0C}));
  screen.WriteCells(2, 78, "XY", kKeepAttribute);
  EXPECT_EQ(screen.At(2, 79), (Cell{'Y', 0x0C}));
  screen.WriteCells(5, 0, "Z", -1);  // -1 has the low byte FFh too
  EXPECT_EQ(screen.At(5, 0), (Cell{'Z', 0x1E}));
  EXPECT_EQ(screen.Cursor(), (CursorPosition{10, 10}));
}

TEST(TextScreenCells, DropsCellsOffTheScreen) {
  TextScreen screen;
  screen.WriteCells(24, 78, "abcdef", 0x07);
  // The start lies one cell before the screen, so g is dropped and h falls into the first cell.
  screen.WriteCells(-1, 79, "gh", 0x07);
  EXPECT_EQ(Row(screen, 24), std::string(78, ' ') + "ab");
  EXPECT_EQ(screen.At(0, 0).character, 'h');
}

// Glyphs and control bytes go into the same string, so a test sees their order as well as their
// values.
class RecordingListener : public TeletypeListener {
 public:
  void OnGlyph(uint8_t character, uint8_t) override { heard += static_cast<char>(character); }
  void OnControl(uint8_t byte) override { heard += static_cast<char>(byte); }
  std::string heard;
};

TEST(TextScreenAnchoring, TeletypeIsHeardUntilTheScreenIsAnchored) {
  TextScreen screen;
  RecordingListener listener;
  screen.SetTeletypeListener(&listener);
  screen.SetCursor({0, 78});
  EXPECT_TRUE(screen.Anchored());
  // The first screen was anchored by SetCursor, and nothing in the public interface undoes that,
  // so the unanchored half needs a second screen.
  TextScreen fresh;
  fresh.SetTeletypeListener(&listener);
  Type(fresh, "\r\n\ahi");
  // With the two letters of "hi" these 78 dashes fill all 80 columns, and the last one causes the
  // wrap that is heard as CR and LF.
  for (int i = 0; i < 78; ++i) fresh.Teletype('-', 0x07);
  EXPECT_FALSE(fresh.Anchored());
  EXPECT_EQ(listener.heard, "\r\n\ahi" + std::string(78, '-') + "\r\n");
  fresh.Clear(0x07);
  Type(fresh, "x");
  // The x typed after Clear is not heard, so the line feed of the wrap is still the last byte.
  EXPECT_EQ(listener.heard.back(), '\n');
}

// Writes each operation it hears as one readable line.
class RecordingOperations : public ScreenOperations {
 public:
  void Teletype(uint8_t byte, uint8_t attribute) override {
    heard.push_back("tty " + std::to_string(byte) + " " + std::to_string(attribute));
  }
  void Clear(uint8_t attribute) override { heard.push_back("clear " + std::to_string(attribute)); }
  void SetCursor(CursorPosition position) override {
    heard.push_back("cursor " + std::to_string(position.row) + "," +
                    std::to_string(position.column));
  }
  void WriteCells(int row, int column, std::string_view text, int attribute) override {
    heard.push_back("cells " + std::to_string(row) + "," + std::to_string(column) + " " +
                    std::string(text) + " " + std::to_string(attribute));
  }
  std::vector<std::string> heard;
};

TEST(TextScreenOperations, EveryOperationIsHeardAnchoredOrNotAndCutToTheScreen) {
  TextScreen screen;
  RecordingOperations operations;
  screen.SetOperationListener(&operations);
  screen.Teletype('a', 0x0E);  // before anchoring
  screen.Teletype('\n', 0x07);
  screen.Clear(0x1F);
  screen.Teletype('b', 0x0C);  // anchored
  screen.SetCursor({30, -4});  // clamped as the model clamps it
  screen.WriteCells(24, 78, "xyz", 0x4F);
  screen.WriteCells(-1, 79, "pq", kKeepAttribute);
  // Starts at offset 2000, just past the last cell, so the listener hears nothing; the single-cell
  // write to row 25 below is dropped in the same way.
  screen.WriteCells(25, 0, "gone", 0x07);
  screen.WriteCell(3, 4, 0xCD, 0x0C);
  screen.WriteCell(25, 0, 'n', 0x07);
  // Numbers are recorded in decimal: 1Fh shows as 31 and 4Fh as 79. Of "xyz" only the two cells on
  // the screen are heard, and of "pq" only the q, at 0,0.
  EXPECT_EQ(operations.heard, (std::vector<std::string>{
                                  "tty 97 14", "tty 10 7", "clear 31", "tty 98 12", "cursor 24,0",
                                  "cells 24,78 xy 79", "cells 0,0 q 255", "cells 3,4 \xCD 12"}));
}

}  // namespace
}  // namespace board
