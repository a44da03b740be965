// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "screen/display.h"
#include "screen/text_screen.h"

namespace board {

// The colours of the BIOS palette that the programs use, by their numbers.
namespace colour {
inline constexpr int kBlack = 0;
inline constexpr int kLightGrey = 7;
inline constexpr int kLightGreen = 10;
inline constexpr int kLightRed = 12;
inline constexpr int kYellow = 14;
inline constexpr int kWhite = 15;
}  // namespace colour

// The widest text CenterLine centres.
inline constexpr size_t kWidestCenteredText = 79;

// `text`, or `fallback` when `text` is too wide for CenterLine.
[[nodiscard]] std::string FittingText(std::string text, std::string_view fallback);

// Where PrintText and PrintLine write: the screen, or a file channel.
struct OutputTarget {
  // Channel number when `to_screen` is false; an unopened or invalid number makes writes fail.
  int channel = 0;
  bool to_screen = true;
  static OutputTarget Screen() { return {}; }
  static OutputTarget Channel(int number) { return {number, false}; }
};

// Writes text to a file channel on behalf of the console (implemented by the channel table).
class ChannelWriter {
 public:
  virtual ~ChannelWriter() = default;
  // Writes `bytes`, then `line_end` (empty for none), to the channel's file with the file
  // write error rule; one call, so that a line costs one pass through the table.
  virtual void WriteToChannel(int channel, std::string_view bytes, std::string_view line_end) = 0;
};

// The console operations over one text screen: text at the cursor, colour, centring and
// direct cell writes. Every change is handed to the display.
class Console {
 public:
  Console(TextScreen& screen, Display& display);

  // Connects the channel table that receives output while a channel is the target.
  void AttachChannels(ChannelWriter* channels) { channels_ = channels; }

  // Writes text to the output target, no line end.
  void PrintText(std::string_view text);
  // Writes text and CR LF to the output target; the target is the screen afterwards.
  void PrintLine(std::string_view text);
  // Writes NumberText(n), one blank and a line end.
  void PrintNumber(int64_t n);
  // Sets the current attribute: foreground bits 0-3 and blink from bit 4, background bits 0-2.
  void SetColor(int foreground, int background);
  // Moves the cursor to a 1-based row and column.
  void Locate(int row, int column);
  // The cursor's 1-based row.
  [[nodiscard]] int CursorRow() const { return screen_.Cursor().row + 1; }
  // Blanks the screen in the current attribute, cursor to row 1, column 1.
  void ClearScreen();
  // Centres a text of 1 to 79 characters on 80 columns and prints it with PrintLine; the
  // variable receives the padded text. Other lengths print nothing and leave it unchanged.
  void CenterLine(std::string& text);
  // CenterLine for a text the caller does not keep.
  void CenterLine(std::string_view text);
  // Writes text into cells from a 1-based (row, column) on; 255 keeps the cells' colours.
  void PrintAt(std::string_view text, int row, int column, int attribute) {
    const bool one_cell_on_screen = text.size() == 1 && row >= 1 && row <= TextScreen::kRows &&
                                    column >= 1 && column <= TextScreen::kColumns;
    if (!one_cell_on_screen) {
      PrintRunAt(text, row, column, attribute);
      return;
    }
    // The same as a run of one cell, inline and at a fraction of the cost: a counter shown
    // after every line mostly changes its last digit alone.
    screen_.WriteCell(row - 1, column - 1, static_cast<uint8_t>(text[0]), attribute);
    display_.Changed(screen_);
  }
  // Blanks the 1-based rectangle's cells in `attribute` (255 or -1: blanks only); no cursor move.
  void ClearRegion(int top, int left, int bottom, int right, int attribute);
  // Frames the 1-based rectangle in line style 1-4 (else the style's low byte), inside untouched.
  void DrawBox(int top, int left, int bottom, int right, int style, int attribute);

  // Selects where PrintText and PrintLine write.
  void SelectOutput(OutputTarget target) { target_ = target; }
  // The current output target.
  [[nodiscard]] OutputTarget Output() const { return target_; }
  // The screen this console draws on.
  [[nodiscard]] const TextScreen& Screen() const { return screen_; }
  // Draws what is pending now (before a wait).
  void Flush() { display_.Flush(screen_); }
  // Final frame and terminal restore; called by EndProgram.
  void Finish() { display_.Finish(screen_); }
  // Hands the display the run's log line (see Display::Log).
  void Log(std::string_view line) { display_.Log(line); }

 private:
  void PrintRunAt(std::string_view text, int row, int column, int attribute);

  TextScreen& screen_;
  Display& display_;
  ChannelWriter* channels_ = nullptr;
  OutputTarget target_{};
  uint8_t attribute_ = 0x07;
};

// The text form of n: a blank or a minus sign, then the digits.
[[nodiscard]] std::string NumberText(int64_t n);

// The number of leading blanks CenterLine puts before a text of `length` characters.
[[nodiscard]] int CenterPadding(size_t length);

}  // namespace board
