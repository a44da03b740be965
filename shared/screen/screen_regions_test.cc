// SPDX-License-Identifier: MIT
// Region clearing and framed boxes written straight into the screen's cells.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "model_display.h"
#include "screen/console.h"

namespace board {
namespace {

// A screen full of text where every cell has its own character and colour, so that any cell
// a call touches by mistake shows; the cursor stands at row 9, column 33.
struct FilledScreen {
  FilledScreen() {
    for (int row = 0; row < TextScreen::kRows; ++row) {
      for (int column = 0; column < TextScreen::kColumns; ++column) {
        screen.WriteCell(row, column, Before(row, column).character, Before(row, column).attribute);
      }
    }
    console.Locate(9, 33);
  }

  // What a zero-based cell held before the call.
  static Cell Before(int row, int column) {
    return {static_cast<uint8_t>('A' + (row + column) % 26),
            static_cast<uint8_t>((row * 7 + column * 3) % 0xFE)};
  }
  // The 1-based cell.
  const Cell& At(int row, int column) const { return screen.At(row - 1, column - 1); }
  // Checks that every 1-based cell for which `inside` says false is as it was before.
  void ExpectUntouchedOutside(const std::function<bool(int, int)>& inside) const {
    for (int row = 1; row <= TextScreen::kRows; ++row) {
      for (int column = 1; column <= TextScreen::kColumns; ++column) {
        if (inside(row, column)) continue;
        ASSERT_EQ(At(row, column), Before(row - 1, column - 1)) << row << "," << column;
      }
    }
  }
  void ExpectCursorUnmoved() const { EXPECT_EQ(screen.Cursor(), (CursorPosition{8, 32})); }

  TextScreen screen;
  ModelDisplay display;
  Console console{screen, display};
};

struct BoxCase {
  int style;
  uint8_t horizontal, vertical, top_left, top_right, bottom_left, bottom_right;
};

TEST(ScreenRegionsTest, DrawBoxFramesTheRectangleInEachStyle) {
  const std::vector<BoxCase> cases = {
      {1, 0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9},     {2, 0xCD, 0xBA, 0xC9, 0xBB, 0xC8, 0xBC},
      {3, 0xCD, 0xB3, 0xD5, 0xB8, 0xD4, 0xBE},     {4, 0xC4, 0xBA, 0xD6, 0xB7, 0xD3, 0xBD},
      {7, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07},     {0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
      {0x1C9, 0xC9, 0xC9, 0xC9, 0xC9, 0xC9, 0xC9},  // only the low byte counts
      {-2, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE},
  };
  // The cleaner's box: rows 18-24, columns 14-67, light red on black.
  const int top = 18, left = 14, bottom = 24, right = 67;
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.style);
    FilledScreen s;
    s.console.DrawBox(top, left, bottom, right, c.style, 12);
    auto expect = [&](int row, int column, uint8_t character) {
      EXPECT_EQ(s.At(row, column), (Cell{character, 0x0C})) << row << "," << column;
    };
    expect(top, left, c.top_left);
    expect(top, right, c.top_right);
    expect(bottom, left, c.bottom_left);
    expect(bottom, right, c.bottom_right);
    for (int column = left + 1; column < right; ++column) {
      expect(top, column, c.horizontal);
      expect(bottom, column, c.horizontal);
    }
    for (int row = top + 1; row < bottom; ++row) {
      expect(row, left, c.vertical);
      expect(row, right, c.vertical);
    }
    s.ExpectUntouchedOutside([&](int row, int column) {
      const bool on_rows = row == top || row == bottom;
      const bool on_columns = column == left || column == right;
      return (on_rows && column >= left && column <= right) ||
             (on_columns && row >= top && row <= bottom);
    });
    s.ExpectCursorUnmoved();
  }
}

TEST(ScreenRegionsTest, DrawBoxWithAttribute255KeepsTheColoursOnScreen) {
  for (int attribute : {255, -1, 0x1FF}) {
    SCOPED_TRACE(attribute);
    FilledScreen s;
    s.console.DrawBox(2, 3, 5, 9, 1, attribute);
    EXPECT_EQ(s.At(2, 3), (Cell{0xDA, FilledScreen::Before(1, 2).attribute}));
    EXPECT_EQ(s.At(2, 6), (Cell{0xC4, FilledScreen::Before(1, 5).attribute}));
    EXPECT_EQ(s.At(4, 9), (Cell{0xB3, FilledScreen::Before(3, 8).attribute}));
    EXPECT_EQ(s.At(5, 9), (Cell{0xD9, FilledScreen::Before(4, 8).attribute}));
    EXPECT_EQ(s.At(3, 4), FilledScreen::Before(2, 3));  // the inside
  }
}

TEST(ScreenRegionsTest, ATwoByTwoBoxIsItsFourCorners) {
  FilledScreen s;
  s.console.DrawBox(1, 1, 2, 2, 2, 0x07);  // 2x2: four corners
  EXPECT_EQ(s.At(1, 1).character, 0xC9);
  EXPECT_EQ(s.At(1, 2).character, 0xBB);
  EXPECT_EQ(s.At(2, 1).character, 0xC8);
  EXPECT_EQ(s.At(2, 2).character, 0xBC);
  EXPECT_EQ(s.At(1, 3), FilledScreen::Before(0, 2));
  EXPECT_EQ(s.At(3, 1), FilledScreen::Before(2, 0));
}

TEST(ScreenRegionsTest, ABoxReachingPastTheScreenIsCutAtItsEdges) {
  FilledScreen s;
  s.console.DrawBox(23, 75, 27, 84, 1, 0x0E);
  EXPECT_EQ(s.At(23, 75), (Cell{0xDA, 0x0E}));
  EXPECT_EQ(s.At(23, 80), (Cell{0xC4, 0x0E}));
  EXPECT_EQ(s.At(25, 75), (Cell{0xB3, 0x0E}));
  EXPECT_EQ(s.At(24, 76), FilledScreen::Before(23, 75));
  // Nothing wraps into the next row or the left edge.
  s.ExpectUntouchedOutside([](int row, int column) {
    return (row == 23 && column >= 75) || (row >= 24 && column == 75);
  });
}

TEST(ScreenRegionsTest, ClearRegionBlanksTheRectangle) {
  struct ClearCase {
    int top, left, bottom, right, attribute;
  };
  const std::vector<ClearCase> cases = {
      {17, 1, 25, 80, -1},   // the cleaner's call: colours stay
      {3, 10, 6, 20, 255},   // the same with 255
      {3, 10, 6, 20, 0x4F},  // white on red
      {5, 5, 5, 5, 0x170},   // one cell; the low byte is the attribute
      {1, 1, 25, 80, 0x00},
  };
  for (const ClearCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.top << "," << c.left << " " << c.attribute);
    FilledScreen s;
    s.console.ClearRegion(c.top, c.left, c.bottom, c.right, c.attribute);
    const bool keeps = (c.attribute & 0xFF) == 0xFF;
    for (int row = c.top; row <= c.bottom; ++row) {
      for (int column = c.left; column <= c.right; ++column) {
        const uint8_t attribute = keeps ? FilledScreen::Before(row - 1, column - 1).attribute
                                        : static_cast<uint8_t>(c.attribute & 0xFF);
        ASSERT_EQ(s.At(row, column), (Cell{' ', attribute})) << row << "," << column;
      }
    }
    s.ExpectUntouchedOutside([&](int row, int column) {
      return row >= c.top && row <= c.bottom && column >= c.left && column <= c.right;
    });
    s.ExpectCursorUnmoved();
  }
}

TEST(ScreenRegionsTest, ClearRegionOverTheEdgeClearsOnlyWhatIsOnScreen) {
  FilledScreen s;
  s.console.ClearRegion(24, 79, 30, 90, 0x20);
  s.ExpectUntouchedOutside([](int row, int column) { return row >= 24 && column >= 79; });
  EXPECT_EQ(s.At(25, 80), (Cell{' ', 0x20}));
}

}  // namespace
}  // namespace board
