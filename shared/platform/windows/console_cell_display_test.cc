// SPDX-License-Identifier: MIT
#include "console_cell_display.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fake_clock.h"

namespace board {
namespace {

using std::chrono::milliseconds;

// A console window in memory that records what the display sends.
class GridSurface : public ConsoleSurface {
 public:
  // Cells lie row by row, so an area of 10 rows and 40 columns makes 400 of them, each
  // default-constructed.
  explicit GridSurface(ConsoleArea area = {})
      : area_(area), cells_(static_cast<size_t>(area.rows * area.columns)) {}

  ConsoleArea Area() const override { return area_; }
  void ReadCells(std::span<ConsoleCell> cells) override {
    std::copy(cells_.begin(), cells_.end(), cells.begin());
  }
  CursorPosition ReadCursor() override { return cursor_; }
  // The write is recorded before its size is checked, so a wrong one still shows in writes.
  // ASSERT_EQ then returns early and leaves the grid as it was. On 80 columns, rows 2 and 3 must
  // bring 160 cells, which land from offset 160.
  void WriteRows(int first_row, int row_count, std::span<const ConsoleCell> cells) override {
    writes.push_back({first_row, row_count});
    ASSERT_EQ(cells.size(), static_cast<size_t>(row_count * area_.columns));
    std::copy(cells.begin(), cells.end(), cells_.begin() + first_row * area_.columns);
  }
  // Counts each call, even one to the same position, so a test can tell a needless move from none.
  void PlaceCursor(CursorPosition position) override {
    cursor_ = position;
    ++cursor_moves;
  }
  void Bell() override { ++bells; }

  ConsoleCell& At(int row, int column) {
    return cells_[static_cast<size_t>(row * area_.columns + column)];
  }
  // Fills from column 0, one UTF-16 unit per cell. Text longer than the row runs on into the next
  // one, because At works on a flat index.
  void Put(int row, std::u16string_view text, uint16_t attribute) {
    for (size_t i = 0; i < text.size(); ++i) At(row, static_cast<int>(i)) = {text[i], attribute};
  }
  // Sets where the cursor stood before the display acts, without adding to cursor_moves.
  void SetCursor(CursorPosition position) { cursor_ = position; }

  struct RowWrite {
    int first_row;
    int row_count;
    friend bool operator==(const RowWrite&, const RowWrite&) = default;
  };
  std::vector<RowWrite> writes;
  int cursor_moves = 0;
  int bells = 0;

 private:
  ConsoleArea area_;
  std::vector<ConsoleCell> cells_;
  CursorPosition cursor_{};
};

// A console in memory, a scripted clock, and the display started on them when a test is ready.
class ConsoleCellDisplayTest : public testing::Test {
 protected:
  // A different area replaces the whole surface, so anything put on it before is lost; tests that
  // prepare contents start with the default area. The assignment keeps surface_ at its address, so
  // references taken earlier stay valid.
  ConsoleCellDisplay& Start(ConsoleArea area = {}) {
    if (area != surface_.Area()) surface_ = GridSurface(area);
    display_.emplace(surface_, clock_);
    return *display_;
  }

  GridSurface surface_;
  FakeClock clock_;
  TextScreen screen_;
  // Declared last so that it is destroyed first, while the surface and clock it was given still
  // exist.
  std::optional<ConsoleCellDisplay> display_;
};

TEST(ConsoleCharacterTest, CodePage437BytesAndConsoleCharactersMapBothWays) {
  struct Case {
    uint8_t byte;
    char16_t character;
  };
  for (const Case& c : {Case{'A', u'A'}, Case{0xC9, u'\u2554'}, Case{0xCD, u'\u2550'},
                        Case{0xF0, u'\u2261'}, Case{0x01, u'\u263a'}, Case{0x84, u'\u00e4'}}) {
    // int{} prints the byte as a number in a failure message, not as a raw character.
    EXPECT_EQ(ConsoleCharacterFor(c.byte), c.character) << int{c.byte};
    EXPECT_EQ(Cp437ForConsoleCharacter(c.character), c.byte) << int{c.byte};
  }
  // Zero does not survive the round trip: byte 00h shows as a space, and character 0 reads as a
  // space too. A character that code page 437 lacks, here the euro sign, becomes '?'.
  EXPECT_EQ(ConsoleCharacterFor(0x00), u' ');
  EXPECT_EQ(Cp437ForConsoleCharacter(0), ' ');
  EXPECT_EQ(Cp437ForConsoleCharacter(u'\u20ac'), '?');
}

TEST_F(ConsoleCellDisplayTest, ReadsTheConsolesContentsAndCursorAtStart) {
  GridSurface& surface = surface_;
  surface.Put(0, u"C:\\BBS>moktap", 0x07);
  surface.Put(1, u"\u2554\u20ac", 0x1E);
  surface.At(2, 79) = {u'x', 0x4F | 0x0100};  // a high attribute bit the text screen lacks
  surface.SetCursor({3, 7});
  const ConsoleCellDisplay& display = Start();

  const ScreenContents& starting = display.Starting();
  EXPECT_EQ(starting.cells[0], (Cell{'C', 0x07}));
  EXPECT_EQ(starting.cells[12], (Cell{'p', 0x07}));
  EXPECT_EQ(starting.cells[80], (Cell{0xC9, 0x1E}));
  EXPECT_EQ(starting.cells[81], (Cell{'?', 0x1E}));
  EXPECT_EQ(starting.cells[2 * 80 + 79], (Cell{'x', 0x4F}));
  EXPECT_EQ(starting.cursor, (CursorPosition{3, 7}));
}

// The euro sign is only '?' in the text screen, so drawing row 0 again would lose it. The display
// must therefore take the starting contents as already shown.
TEST_F(ConsoleCellDisplayTest, AScreenStartedFromTheConsoleContinuesWithoutRedrawing) {
  GridSurface& surface = surface_;
  surface.Put(0, u"earlier output \u20ac", 0x0A);
  surface.SetCursor({1, 0});
  ConsoleCellDisplay& display = Start();
  TextScreen& screen = screen_;
  screen.StartFrom(display.Starting());

  display.Flush(screen);
  EXPECT_TRUE(surface.writes.empty());
  EXPECT_EQ(surface.cursor_moves, 0);
  EXPECT_EQ(surface.At(0, 15).character, u'\u20ac');

  screen.WriteCells(1, 0, "next", 0x07);
  display.Flush(screen);
  EXPECT_EQ(surface.writes, (std::vector<GridSurface::RowWrite>{{1, 1}}));
  EXPECT_EQ(surface.At(0, 15).character, u'\u20ac');
}

TEST_F(ConsoleCellDisplayTest, SendsOnlyChangedRowsAdjacentOnesInOneWrite) {
  GridSurface& surface = surface_;
  ConsoleCellDisplay& display = Start();
  TextScreen& screen = screen_;
  display.Flush(screen);
  EXPECT_TRUE(surface.writes.empty()) << "a blank screen on a blank console needs no cells";

  screen.WriteCells(2, 0, "two", 0x1F);
  screen.WriteCells(3, 0, "three", 0x07);
  screen.WriteCells(24, 70, "\xC9\xCD\xBB", 0xCE);
  display.Flush(screen);
  // Rows 2 and 3 merge into one write of two rows; row 24 is apart and gets its own.
  EXPECT_EQ(surface.writes, (std::vector<GridSurface::RowWrite>{{2, 2}, {24, 1}}));
  EXPECT_EQ(surface.At(2, 0), (ConsoleCell{u't', 0x1F}));
  EXPECT_EQ(surface.At(24, 70), (ConsoleCell{u'\u2554', 0xCE}));
  EXPECT_EQ(surface.At(24, 72), (ConsoleCell{u'\u2557', 0xCE}));

  // Writing what is shown already sends nothing.
  surface.writes.clear();
  screen.WriteCells(2, 0, "two", 0x1F);
  display.Flush(screen);
  EXPECT_TRUE(surface.writes.empty());
}

TEST_F(ConsoleCellDisplayTest, PlacesTheCursorOnlyWhenItMoved) {
  GridSurface& surface = surface_;
  ConsoleCellDisplay& display = Start();
  TextScreen& screen = screen_;
  screen.SetCursor({4, 9});
  display.Flush(screen);
  EXPECT_EQ(surface.ReadCursor(), (CursorPosition{4, 9}));
  EXPECT_EQ(surface.cursor_moves, 1);

  // The flush sends row 0 but the cursor still stands at {4, 9}, so the count stays at 1.
  screen.WriteCells(0, 0, "text", 0x07);
  display.Flush(screen);
  EXPECT_EQ(surface.cursor_moves, 1);
}

TEST_F(ConsoleCellDisplayTest, CapsFramesAndDrawsWhatWaitedOnFlushOrALaterChange) {
  GridSurface& surface = surface_;
  FakeClock& clock = clock_;
  ConsoleCellDisplay& display = Start();
  TextScreen& screen = screen_;
  screen.WriteCells(0, 0, "first", 0x07);
  display.Changed(screen);
  ASSERT_EQ(surface.writes.size(), 1u);

  clock.Advance(milliseconds(5));
  screen.WriteCells(1, 0, "second", 0x07);
  display.Changed(screen);
  EXPECT_EQ(surface.writes.size(), 1u) << "within the frame interval the change waits";

  // The clock now stands a full interval plus 5 ms after the first draw, so Changed sends the
  // waiting row 1 without any new write to the screen.
  clock.Advance(ConsoleCellDisplay::kFrameInterval);
  display.Changed(screen);
  EXPECT_EQ(surface.writes.back(), (GridSurface::RowWrite{1, 1}));

  // No time has passed since the last draw, so Changed holds row 2 back; Flush does not wait for
  // the interval.
  screen.WriteCells(2, 0, "third", 0x07);
  display.Changed(screen);
  EXPECT_EQ(surface.At(2, 0).character, u' ');
  display.Flush(screen);
  EXPECT_EQ(surface.At(2, 0).character, u't');
}

TEST_F(ConsoleCellDisplayTest, FinishDrawsTheLastFrameOnceAndNothingAfter) {
  GridSurface& surface = surface_;
  ConsoleCellDisplay& display = Start();
  TextScreen& screen = screen_;
  screen.WriteCells(0, 0, "one", 0x07);
  display.Changed(screen);
  // The clock stands still after the first draw, so Finish has to draw this without waiting for
  // the interval.
  screen.WriteCells(5, 0, "last", 0x07);
  screen.SetCursor({6, 0});
  display.Finish(screen);
  EXPECT_EQ(surface.At(5, 0).character, u'l');
  EXPECT_EQ(surface.ReadCursor(), (CursorPosition{6, 0}));

  // After Finish each entry point used here must do nothing, the bell included.
  const size_t writes = surface.writes.size();
  screen.WriteCells(7, 0, "late", 0x07);
  display.Changed(screen);
  display.Flush(screen);
  display.Finish(screen);
  display.OnControl(0x07);
  EXPECT_EQ(surface.writes.size(), writes);
  EXPECT_EQ(surface.bells, 0);
}

TEST_F(ConsoleCellDisplayTest, SoundsTheBellAndLeavesOtherTeletypeOutputToTheCells) {
  GridSurface& surface = surface_;
  ConsoleCellDisplay& display = Start();
  display.OnGlyph('A', 0x07);
  for (const uint8_t control : {uint8_t{0x08}, uint8_t{0x0D}, uint8_t{0x0A}})
    display.OnControl(control);
  EXPECT_EQ(surface.bells, 0);
  EXPECT_TRUE(surface.writes.empty());
  display.OnControl(0x07);
  EXPECT_EQ(surface.bells, 1);
}

// A window smaller than the screen shows its top-left part, with a note on its last row that
// says the size the screen needs.
TEST_F(ConsoleCellDisplayTest, AWindowSmallerThanTheScreenShowsItsTopLeftPart) {
  ConsoleCellDisplay& display = Start(ConsoleArea{10, 40});
  GridSurface& surface = surface_;
  TextScreen& screen = screen_;
  screen.WriteCells(8, 38, "abcd", 0x07);  // runs past the window's last column
  screen.WriteCells(9, 0, "under the note", 0x07);
  screen.WriteCells(20, 0, "below the window", 0x07);
  screen.SetCursor({20, 60});
  display.Flush(screen);
  // Row 8 changed and row 9 holds the note, so both go in one write; row 20 lies below the window.
  EXPECT_EQ(surface.writes, (std::vector<GridSurface::RowWrite>{{8, 2}}));
  EXPECT_EQ(surface.At(8, 38).character, u'a');
  EXPECT_EQ(surface.At(8, 39).character, u'b');
  const std::u16string note = u"This screen needs 80x25; the console is 40x10.";
  // The note has 46 characters, so 40 columns show it up to the space after "is". The blank is for
  // a note shorter than the row.
  for (size_t i = 0; i < 40; ++i) {
    EXPECT_EQ(surface.At(9, static_cast<int>(i)).character, i < note.size() ? note[i] : u' ');
    EXPECT_EQ(surface.At(9, static_cast<int>(i)).attribute, 0x70);
  }
  // The cursor asked for, {20, 60}, lies outside the window and is held at its last cell.
  EXPECT_EQ(surface.ReadCursor(), (CursorPosition{9, 39}));
  // A change under the note leaves it as it is.
  screen.WriteCells(9, 0, "changed", 0x07);
  display.Flush(screen);
  EXPECT_EQ(surface.writes.size(), 1U);
}

}  // namespace
}  // namespace board
