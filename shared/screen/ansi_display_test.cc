// SPDX-License-Identifier: MIT
#include "screen/ansi_display.h"

#include <vterm.h>

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "fake_clock.h"
#include "screen/cp437.h"
#include "screen/text_screen.h"

namespace board {
namespace {

// A terminal emulator in memory: what a person would see on the terminal.
class VirtualTerminal {
 public:
  // The screen object belongs to the emulator: it is obtained from vt_ and goes away with it, so
  // vterm_free in the destructor is the only release needed. UTF-8 mode is set before any bytes
  // arrive, because the glyphs checked here come in as multi-byte sequences.
  VirtualTerminal(int rows, int columns) : vt_(vterm_new(rows, columns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~VirtualTerminal() { vterm_free(vt_); }
  // A copy would share vt_ and free it a second time, so copying is ruled out.
  VirtualTerminal(const VirtualTerminal&) = delete;
  VirtualTerminal& operator=(const VirtualTerminal&) = delete;

  void Feed(std::string_view bytes) {
    if (!bytes.empty()) vterm_input_write(vt_, bytes.data(), bytes.size());
  }
  void Resize(int rows, int columns) { vterm_set_size(vt_, rows, columns); }

  [[nodiscard]] VTermScreenCell CellAt(int row, int column) const {
    // Zeroed first, so that a lookup that fills nothing in still yields a defined cell, which
    // ByteAt then reads as a blank.
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    return cell;
  }
  // The code page 437 byte shown in a cell (an empty cell is a blank), or -1.
  [[nodiscard]] int ByteAt(int row, int column) const {
    const uint32_t c = CellAt(row, column).chars[0];
    const std::optional<uint8_t> byte = Cp437FromCodePoint(c == 0 ? U' ' : char32_t{c});
    return byte.has_value() ? *byte : -1;
  }
  // A palette index, or -1 for the terminal's default colour.
  [[nodiscard]] int Foreground(int row, int column) const {
    const VTermScreenCell cell = CellAt(row, column);
    // Only palette colours have an index, so a default or direct RGB colour gives -1. A cell
    // painted with explicit SGR colours therefore never matches by accident.
    return VTERM_COLOR_IS_INDEXED(&cell.fg) ? cell.fg.indexed.idx : -1;
  }
  [[nodiscard]] int Background(int row, int column) const {
    const VTermScreenCell cell = CellAt(row, column);
    return VTERM_COLOR_IS_INDEXED(&cell.bg) ? cell.bg.indexed.idx : -1;
  }
  [[nodiscard]] CursorPosition Cursor() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &position);
    return {position.row, position.col};
  }
  // The row's glyphs as UTF-8, trailing blanks removed.
  [[nodiscard]] std::string RowText(int row) const {
    int rows = 0;
    int columns = 0;
    vterm_get_size(vt_, &rows, &columns);
    std::string text;
    for (int column = 0; column < columns; ++column) {
      const int byte = ByteAt(row, column);
      // A character without a code page 437 byte shows as a question mark, which keeps one glyph
      // for each column.
      text += byte < 0 ? "?" : Cp437Glyph(static_cast<uint8_t>(byte));
    }
    // On a row of blanks find_last_not_of returns npos, and adding 1 wraps it to 0, so the result
    // is empty. For "ab" and 78 blanks it returns 1 and two bytes are kept.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

 private:
  VTerm* vt_;
  VTermScreen* screen_ = nullptr;
};

// Records every byte and hands it to the virtual terminal.
class RecordingTerminal : public TerminalDevice {
 public:
  explicit RecordingTerminal(VirtualTerminal& vt) : vt_(vt) {}
  // The bytes are kept and shown in the same order, so a test can check both the exact sequence
  // and its effect. One call counts as one frame in the tests of the frame cap.
  void Write(std::string_view bytes) override {
    bytes_ += bytes;
    ++writes_;
    vt_.Feed(bytes);
  }
  // This size is separate from the emulator's own, so a test that resizes the terminal has to
  // change both.
  TerminalSize Size() override { return size_; }
  // The restore sequence joins bytes_ but does not count in writes_, so frames and the final
  // restore can be checked apart.
  void Restore() override {
    ++restores_;
    bytes_ += restore_sequence_;
    vt_.Feed(restore_sequence_);
  }
  void SetRestoreSequence(std::string bytes) override { restore_sequence_ = std::move(bytes); }

  std::string bytes_;
  int writes_ = 0;
  int restores_ = 0;
  TerminalSize size_{};
  std::string restore_sequence_;

 private:
  VirtualTerminal& vt_;
};

// The printable part of terminal output: escape sequences removed.
std::string PrintedText(std::string_view bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\x1b') {
      text += bytes[i];
      continue;
    }
    if (i + 1 < bytes.size() && bytes[i + 1] == '[') {
      // Skips the parameters of a control sequence up to its final byte, 40h to 7Eh, which the
      // outer loop's increment then passes. In ESC [ 3 1 m X the scan stops at m and only X is
      // kept. Control characters such as CR and LF stay in the text.
      i += 2;
      while (i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7E)) ++i;
    } else {
      ++i;
    }
  }
  return text;
}

size_t CountEscapes(std::string_view bytes) {
  return static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\x1b'));
}

// The ANSI palette index a BIOS colour 0-15 must show as.
int PaletteIndex(int bios_colour) {
  // BIOS colours hold blue in bit 0 and red in bit 2, ANSI colours the other way round, so these
  // two bits change places while green and the intensity bit stay. Yellow, 14, becomes 1 + 2 + 8 =
  // 11; blue, 1, becomes 4.
  const int rgb = ((bios_colour & 1) << 2) | (bios_colour & 2) | ((bios_colour & 4) >> 2);
  return rgb + (bios_colour & 8);
}

// Joins a screen, a display and a recording terminal under a clock that the test moves by hand.
// Teletype output reaches the display through the listener, while cell writes are drawn only once
// a test calls Changed, Flush or Finish.
class AnsiDisplayTest : public ::testing::Test {
 protected:
  AnsiDisplayTest() { screen_.SetTeletypeListener(&display_); }

  // Reports the change once after the whole text, as Console::PrintText does, so a text can cost
  // at most one frame by way of Changed.
  void Teletype(std::string_view text, uint8_t attribute) {
    for (char c : text) screen_.Teletype(static_cast<uint8_t>(c), attribute);
    display_.Changed(screen_);
  }
  // Bytes written since the last call.
  std::string NewBytes() {
    // seen_ marks how much of the record was already handed out. Tests also call this just to
    // discard earlier output before they check the next step.
    std::string bytes = terminal_.bytes_.substr(seen_);
    seen_ = terminal_.bytes_.size();
    return bytes;
  }
  void ExpectTerminalShowsScreen(int rows, int columns) {
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < columns; ++column) {
        const Cell& cell = screen_.At(row, column);
        // A zero byte has no glyph of its own and is shown as a blank, so the two count as equal
        // here.
        const int shown_byte = cell.character == 0 ? ' ' : cell.character;
        // A failed ASSERT leaves only this helper, so the calling test goes on, but a mismatch is
        // reported once and not for up to 2000 cells.
        ASSERT_EQ(vt_.ByteAt(row, column), shown_byte) << row << "," << column;
        ASSERT_EQ(vt_.Foreground(row, column), PaletteIndex(cell.attribute & 0x0F))
            << row << "," << column;
        // Only three bits are background; bit 7 of the attribute is blink.
        ASSERT_EQ(vt_.Background(row, column), PaletteIndex((cell.attribute >> 4) & 0x07))
            << row << "," << column;
      }
    }
  }

  // The order of these members matters: terminal_ holds a reference to vt_, and display_ is built
  // from terminal_ and clock_, so each must come after what it uses.
  FakeClock clock_;
  VirtualTerminal vt_{25, 80};
  RecordingTerminal terminal_{vt_};
  TextScreen screen_;
  AnsiDisplay display_{terminal_, clock_};
  size_t seen_ = 0;
};

TEST(SgrForTest, BiosColoursBecomeExplicitAnsiCodes) {
  struct Case {
    uint8_t attribute;
    std::string_view sgr;
  };
  // Each code starts with 0, which drops blink and colours left from the cell before. Attribute
  // 1Ch has foreground 12, bright red, which gives 91, and background 1, blue, which gives 44. Bit
  // 7 adds a final 5.
  const Case cases[] = {
      {0x00, "\x1b[0;30;40m"},   {0x01, "\x1b[0;34;40m"},   {0x02, "\x1b[0;32;40m"},
      {0x03, "\x1b[0;36;40m"},   {0x04, "\x1b[0;31;40m"},   {0x05, "\x1b[0;35;40m"},
      {0x06, "\x1b[0;33;40m"},   {0x07, "\x1b[0;37;40m"},   {0x08, "\x1b[0;90;40m"},
      {0x09, "\x1b[0;94;40m"},   {0x0A, "\x1b[0;92;40m"},   {0x0B, "\x1b[0;96;40m"},
      {0x0C, "\x1b[0;91;40m"},   {0x0D, "\x1b[0;95;40m"},   {0x0E, "\x1b[0;93;40m"},
      {0x0F, "\x1b[0;97;40m"},   {0x17, "\x1b[0;37;44m"},   {0x27, "\x1b[0;37;42m"},
      {0x37, "\x1b[0;37;46m"},   {0x47, "\x1b[0;37;41m"},   {0x57, "\x1b[0;37;45m"},
      {0x67, "\x1b[0;37;43m"},   {0x70, "\x1b[0;30;47m"},   {0x1C, "\x1b[0;91;44m"},
      {0x8F, "\x1b[0;97;40;5m"}, {0x87, "\x1b[0;37;40;5m"}, {0xFF, "\x1b[0;97;47;5m"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SgrFor(c.attribute), c.sgr) << "attribute " << int{c.attribute};
  }
}

TEST_F(AnsiDisplayTest, EveryAttributeShowsInItsPaletteColoursWithoutBold) {
  // Attribute FFh cannot be given to a cell write (it keeps the cell's colour), so the whole
  // screen starts in it and the other 255 are written over it.
  screen_.Clear(0xFF);
  // The cells run on over rows of 80, so attribute 254 lands in row 3, column 14, and the cell
  // after it keeps FFh from the Clear.
  for (int a = 0; a < 255; ++a)
    screen_.WriteCell(a / 80, a % 80, static_cast<uint8_t>('A' + a % 26), a);
  display_.Flush(screen_);
  for (int a = 0; a < 256; ++a) {
    const int row = a / 80;
    const int column = a % 80;
    const VTermScreenCell cell = vt_.CellAt(row, column);
    EXPECT_EQ(vt_.ByteAt(row, column), a == 255 ? ' ' : 'A' + a % 26) << a;
    EXPECT_EQ(vt_.Foreground(row, column), PaletteIndex(a & 0x0F)) << a;
    EXPECT_EQ(vt_.Background(row, column), PaletteIndex((a >> 4) & 0x07)) << a;
    EXPECT_EQ(cell.attrs.blink, (a & 0x80) != 0 ? 1u : 0u) << a;
    // Bright colours have to come from their own codes, since many terminals answer bold with a
    // heavier font or a changed colour.
    EXPECT_EQ(cell.attrs.bold, 0u) << a;
  }
}

TEST_F(AnsiDisplayTest, EveryGlyphTakesOneCell) {
  // 64 bytes to a row puts the whole character set in rows 0 to 3, clear of the cursor position
  // that is checked at the end.
  for (int b = 0; b < 256; ++b) screen_.WriteCell(b / 64, b % 64, static_cast<uint8_t>(b), 0x07);
  screen_.SetCursor({10, 3});
  display_.Flush(screen_);
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(vt_.ByteAt(b / 64, b % 64), b == 0 ? 0x20 : b) << b;
    // A glyph two columns wide would push the rest of its row to the right, so the width is
    // checked as well as the character.
    EXPECT_EQ(vt_.CellAt(b / 64, b % 64).width, 1) << b;
  }
  EXPECT_EQ(vt_.Cursor(), (CursorPosition{10, 3}));
}

TEST_F(AnsiDisplayTest, AnchoringClearsTheTerminalAndPaintsEveryCell) {
  vt_.Feed("old text from the shell\r\n");
  screen_.Clear(0x1F);
  screen_.WriteCells(2, 0, "title", 0x1E);
  // The first frame has no earlier one to wait for, so Changed draws at once without a Flush.
  display_.Changed(screen_);
  const std::string bytes = NewBytes();
  // Colours are reset before the erase, because many terminals fill erased cells with the current
  // background. Automatic wrap goes off before the painting, so that a character in the last
  // column cannot move the cursor to a new row.
  EXPECT_TRUE(bytes.starts_with("\x1b[0m\x1b[H\x1b[2J\x1b[?7l")) << bytes;
  ExpectTerminalShowsScreen(25, 80);
  EXPECT_EQ(vt_.RowText(0), "");
  EXPECT_EQ(vt_.RowText(2), "title");
  EXPECT_EQ(vt_.Cursor(), (CursorPosition{0, 0}));
}

TEST_F(AnsiDisplayTest, SendsOnlyTheCellsThatChanged) {
  for (int row = 0; row < 25; ++row) {
    // Each row gets its own letter, a to y, so a cell drawn in the wrong row shows up. Row 11
    // holds l, which the colour-only change below relies on.
    screen_.WriteCells(row, 0, std::string(80, static_cast<char>('a' + row % 26)), 0x07);
  }
  display_.Flush(screen_);
  NewBytes();

  screen_.WriteCell(3, 5, 'X', 0x07);
  screen_.WriteCell(3, 6, 'Y', 0x0C);
  screen_.WriteCell(10, 70, 'Q', 0x07);
  screen_.WriteCell(11, 0, 'l', 0x4F);  // same character, new colour
  display_.Flush(screen_);
  // Cells go out by row and then by column. The l is sent although its character is the same,
  // because a new attribute also makes a cell differ.
  EXPECT_EQ(PrintedText(NewBytes()), "XYQl");
  ExpectTerminalShowsScreen(25, 80);

  // Nothing changed: nothing is sent.
  display_.Flush(screen_);
  EXPECT_EQ(NewBytes(), "");

  // Only the cursor moved: one cursor move.
  screen_.SetCursor({12, 0});
  display_.Flush(screen_);
  // Screen positions count from 0 and the terminal's from 1, so row 12, column 0 is sent as 13;1.
  EXPECT_EQ(NewBytes(), "\x1b[13;1H");
  EXPECT_EQ(vt_.Cursor(), (CursorPosition{12, 0}));

  // A cell rewritten with what it already holds sends nothing.
  screen_.WriteCell(0, 0, 'a', 0x07);
  display_.Flush(screen_);
  EXPECT_EQ(NewBytes(), "");
}

TEST_F(AnsiDisplayTest, FramesAreCappedBySixtyASecond) {
  screen_.Clear(0x07);
  display_.Changed(screen_);
  EXPECT_EQ(terminal_.writes_, 1);

  // The clock stands still during the loop, so none of the million changes may cause a write, and
  // the next frame shows just the last number.
  for (int i = 0; i < 1'000'000; ++i) {
    screen_.WriteCells(5, 10, std::to_string(i), 0x0F);
    display_.Changed(screen_);
  }
  EXPECT_EQ(terminal_.writes_, 1);
  EXPECT_EQ(vt_.RowText(5), "");

  clock_.Advance(AnsiDisplay::kFrameInterval);
  display_.Changed(screen_);
  EXPECT_EQ(terminal_.writes_, 2);
  EXPECT_EQ(vt_.RowText(5), "          999999");
  EXPECT_LT(CountEscapes(terminal_.bytes_), 2200u);  // one full paint, one small diff

  // Time passing without a change draws nothing.
  clock_.Advance(AnsiDisplay::kFrameInterval * 10);
  display_.Changed(screen_);
  EXPECT_EQ(terminal_.writes_, 2);
}

// The cap is checked with the clock's coarse reading, which lags: a frame waits until that
// reading has passed the interval too, so none comes early.
TEST_F(AnsiDisplayTest, TheFrameCapWaitsForTheCoarseReading) {
  class LaggingClock : public FakeClock {
   public:
    std::chrono::nanoseconds CoarseNow() override { return Now() - lag_; }
    std::chrono::nanoseconds lag_{0};
  } clock;
  // This display shares the fixture's terminal but runs on the lagging clock. Changed is called on
  // it alone, so writes_ counts its frames.
  AnsiDisplay display(terminal_, clock);
  screen_.Clear(0x07);
  display.Changed(screen_);
  EXPECT_EQ(terminal_.writes_, 1);

  clock.Advance(AnsiDisplay::kFrameInterval);
  // The exact time has reached the interval, but the coarse reading is still 4 ms short of it, so
  // the change has to stay pending.
  clock.lag_ = std::chrono::milliseconds(4);
  screen_.WriteCells(5, 10, "late", 0x0F);
  display.Changed(screen_);
  EXPECT_EQ(terminal_.writes_, 1);

  clock.lag_ = std::chrono::nanoseconds(0);
  // No time has passed and nothing new was written; the coarse reading alone has caught up, and
  // that releases the pending text.
  display.Changed(screen_);
  EXPECT_EQ(terminal_.writes_, 2);
  EXPECT_EQ(vt_.RowText(5), "          late");
}

TEST_F(AnsiDisplayTest, FlushDrawsWhatIsPendingAndFinishRestoresTheTerminal) {
  screen_.Clear(0x07);
  display_.Changed(screen_);
  screen_.WriteCells(1, 0, "pending", 0x0A);
  // No time has passed since the first frame, so this change is held back until Flush, which
  // ignores the cap.
  display_.Changed(screen_);
  EXPECT_EQ(vt_.RowText(1), "");
  display_.Flush(screen_);
  EXPECT_EQ(vt_.RowText(1), "pending");

  screen_.WriteCells(2, 0, "final", 0x0E);
  screen_.SetCursor({3, 0});
  display_.Changed(screen_);
  EXPECT_EQ(vt_.RowText(2), "");
  display_.Finish(screen_);
  EXPECT_EQ(vt_.RowText(2), "final");
  EXPECT_EQ(vt_.Cursor(), (CursorPosition{3, 0}));
  EXPECT_EQ(terminal_.restores_, 1);
  // The restore sequence must come after the last frame, or painting would change the terminal's
  // state again.
  EXPECT_TRUE(terminal_.bytes_.ends_with(kAnsiRestoreSequence));
  EXPECT_EQ(terminal_.restore_sequence_, kAnsiRestoreSequence);

  // After the end nothing more reaches the terminal.
  NewBytes();
  screen_.WriteCells(4, 0, "late", 0x07);
  display_.Changed(screen_);
  display_.Flush(screen_);
  display_.Finish(screen_);
  EXPECT_EQ(NewBytes(), "");
  EXPECT_EQ(terminal_.restores_, 1);
}

TEST_F(AnsiDisplayTest, TeletypeBeforeAnchoringStreamsAtTheTerminalsCursor) {
  vt_.Feed("$ run\r\n");
  Teletype("Hi", 0x0E);
  Teletype("\r\n", 0x0E);
  Teletype("there", 0x07);
  Teletype("\x01", 0x0C);  // a control glyph keeps the colour its cell had
  Teletype("ab\b\a", 0x07);
  display_.Flush(screen_);
  // A colour code is sent only where the colour changes: CR LF after Hi and the letters after the
  // smiley repeat none. Byte 01h goes out as a glyph, while backspace and bell stay control
  // characters.
  EXPECT_EQ(terminal_.bytes_, "\x1b[0;93;40mHi\r\n\x1b[0;37;40mthere☺ab\b\a");
  EXPECT_EQ(vt_.RowText(0), "$ run");
  EXPECT_EQ(vt_.RowText(1), "Hi");
  EXPECT_EQ(vt_.RowText(2), "there☺ab");
  EXPECT_EQ(vt_.Foreground(1, 0), 11);
  // The row holds eight characters, and the backspace moves the cursor from column 8 back to 7
  // without erasing the b.
  EXPECT_EQ(vt_.Cursor(), (CursorPosition{2, 7}));

  // A wrap after column 80 arrives as CR LF, so a wider terminal breaks the line there too.
  NewBytes();
  Teletype("\r\n" + std::string(85, 'x'), 0x07);
  display_.Flush(screen_);
  EXPECT_EQ(PrintedText(NewBytes()), "\r\n" + std::string(80, 'x') + "\r\n" + "xxxxx");
  // This emulator is exactly 80 columns wide, so the CR LF must follow the full row without an
  // empty row between the two parts.
  EXPECT_EQ(vt_.RowText(3), std::string(80, 'x'));
  EXPECT_EQ(vt_.RowText(4), "xxxxx");

  // Finishing in stream mode leaves the output where it is.
  display_.Finish(screen_);
  EXPECT_EQ(vt_.RowText(4), "xxxxx");
  EXPECT_TRUE(terminal_.bytes_.ends_with(kAnsiRestoreSequence));
}

TEST_F(AnsiDisplayTest, StreamOutputWaitsForTheFrameCapToo) {
  Teletype("first", 0x07);
  EXPECT_EQ(terminal_.writes_, 1);
  // Carriage returns leave no mark but still count as output, so a thousand of them show that the
  // cap holds for the stream too. They also make the next word overwrite the first.
  for (int i = 0; i < 1000; ++i) Teletype("\r", 0x07);
  Teletype("second", 0x07);
  EXPECT_EQ(terminal_.writes_, 1);
  clock_.Advance(AnsiDisplay::kFrameInterval);
  Teletype("!", 0x07);
  EXPECT_EQ(terminal_.writes_, 2);
  EXPECT_EQ(vt_.RowText(0), "second!");
}

TEST_F(AnsiDisplayTest, LongStreamOutputIsSentBeforeItPilesUp) {
  // Changed and Flush are not called and the clock stands still, so the display has to send from
  // the listener calls alone.
  for (int i = 0; i < 200'000; ++i) screen_.Teletype('x', 0x07);
  EXPECT_GE(terminal_.writes_, 2);
  // The end of the text may still be pending, so fewer than 200,000 bytes are enough here.
  EXPECT_GE(terminal_.bytes_.size(), 150'000u);
}

TEST_F(AnsiDisplayTest, AnchoringAfterStreamPaintsTheScreenAtTheTop) {
  vt_.Feed("line 1\r\nline 2\r\n");
  Teletype("streamed\r\n", 0x07);
  // Clearing the screen ends the streaming: from here on screen row 0 is the terminal's top row,
  // and the shell's lines and the streamed text are wiped.
  screen_.Clear(0x17);
  screen_.WriteCells(24, 0, "bottom", 0x1F);
  display_.Flush(screen_);
  EXPECT_EQ(vt_.RowText(0), "");
  EXPECT_EQ(vt_.RowText(24), "bottom");
  ExpectTerminalShowsScreen(25, 80);
}

// A terminal smaller than 80x25 shows what fits above a note on its last row that says the
// size the screen needs; the note stays while the cells above it change.
TEST_F(AnsiDisplayTest, SmallTerminalShowsWhatFitsAndARegrowthRepaints) {
  VirtualTerminal small(10, 40);
  RecordingTerminal terminal(small);
  terminal.size_ = {10, 40};
  AnsiDisplay display(terminal, clock_);
  for (int row = 0; row < 25; ++row) {
    std::string text;
    for (int column = 0; column < 80; ++column)
      text += static_cast<char>('0' + (row + column) % 75);
    screen_.WriteCells(row, 0, text, row % 2 == 0 ? 0x07 : 0x1E);
  }
  screen_.SetCursor({20, 70});
  display.Flush(screen_);
  // Nine of the ten rows show the screen, as the last one belongs to the note.
  for (int row = 0; row < 9; ++row) {
    for (int column = 0; column < 40; ++column) {
      ASSERT_EQ(small.ByteAt(row, column), screen_.At(row, column).character)
          << row << "," << column;
    }
  }
  const std::string note = "This screen needs 80x25; the terminal is 40x10.";
  // The note has 47 characters and is cut to 39, one less than the terminal's width, which leaves
  // the last cell blank.
  EXPECT_EQ(small.RowText(9), note.substr(0, 39));
  EXPECT_EQ(small.Foreground(9, 0), PaletteIndex(0));
  EXPECT_EQ(small.Background(9, 0), PaletteIndex(7));
  // The screen's cursor at row 20, column 70 lies outside this terminal, so it is held at the last
  // row and column.
  EXPECT_EQ(small.Cursor(), (CursorPosition{9, 39}));
  // Row 9 lies under the note, so its new text must stay hidden, while the change in row 8 must
  // show.
  screen_.WriteCells(9, 0, std::string(40, '@'), 0x07);
  screen_.WriteCell(8, 0, '#', 0x07);
  display.Flush(screen_);
  EXPECT_EQ(small.RowText(9), note.substr(0, 39));
  EXPECT_EQ(small.ByteAt(8, 0), '#');

  // The terminal grows back to full size: the next frame shows the whole screen.
  small.Resize(25, 80);
  terminal.size_ = {25, 80};
  screen_.WriteCell(0, 0, '#', 0x07);
  display.Flush(screen_);
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      ASSERT_EQ(small.ByteAt(row, column), screen_.At(row, column).character)
          << row << "," << column;
    }
  }
  EXPECT_EQ(small.Cursor(), (CursorPosition{20, 70}));
}

// A terminal whose character set is not UTF-8 gets each glyph in that set, or a stand-in:
// both the streamed teletype output and the painted cells.
TEST(AnsiDisplayCharacterSetTest, GlyphsGoOutInTheTerminalsCharacterSet) {
  const GlyphEncoding latin1([](char32_t code_point) -> std::optional<std::string> {
    if (code_point > 0xFF) return std::nullopt;
    return std::string(1, static_cast<char>(code_point));
  });
  FakeClock clock;
  VirtualTerminal vt(25, 80);
  RecordingTerminal terminal(vt);
  TextScreen screen;
  AnsiDisplay display(terminal, clock, latin1);
  screen.SetTeletypeListener(&display);
  for (char c : std::string_view("caf\x82 \xC4\xC4 \xF0")) {
    screen.Teletype(static_cast<uint8_t>(c), 0x07);
  }
  display.Flush(screen);
  // Byte 82h is an e with an acute accent, E9h in Latin-1. The line piece C4h and the sign F0h are
  // not in that set and become a minus and an equals sign. The emulator expects UTF-8, so the
  // recorded bytes are checked instead.
  EXPECT_EQ(PrintedText(terminal.bytes_), "caf\xE9 -- =");

  terminal.bytes_.clear();
  clock.Advance(std::chrono::seconds(1));
  screen.Clear(0x07);
  screen.WriteCells(0, 0, "\xC9\xCD\xBB\xBA\xB3\x81", 0x0C);
  display.Flush(screen);
  const std::string printed = PrintedText(terminal.bytes_);
  EXPECT_NE(printed.find("+-+||\xFC"), std::string::npos) << printed;
  for (const char c : printed) {
    EXPECT_TRUE(static_cast<uint8_t>(c) < 0x80 || static_cast<uint8_t>(c) == 0xFC) << int{c};
  }
}

}  // namespace
}  // namespace board
