// SPDX-License-Identifier: MIT
#include "screen/console.h"

#include <cstdlib>

namespace board {

// Turns console calls with 1-based positions into writes on a 0-based text screen and tells the
// display after each change. Text goes through the teletype at the cursor, or to a file channel
// while one is selected, and a finished line always brings the target back to the screen. Boxes,
// regions and placed text write cells directly and leave the cursor alone. Number and centring
// helpers work on plain values and need no console.
std::string FittingText(std::string text, std::string_view fallback) {
  if (text.size() > kWidestCenteredText) return std::string(fallback);
  return text;
}

Console::Console(TextScreen& screen, Display& display) : screen_(screen), display_(display) {
  // The screen keeps pointers into the display from here on, so both objects must outlive the
  // console's use.
  screen_.SetTeletypeListener(&display_);
  screen_.SetOperationListener(display_.Operations());
}

void Console::PrintText(std::string_view text) {
  if (text.empty()) return;
  if (!target_.to_screen) {
    // With no channel table attached the text is dropped, and it does not fall back to the screen.
    if (channels_ != nullptr) channels_->WriteToChannel(target_.channel, text, {});
    return;
  }
  for (char c : text) screen_.Teletype(static_cast<uint8_t>(c), attribute_);
  display_.Changed(screen_);
}

void Console::PrintLine(std::string_view text) {
  if (!target_.to_screen) {
    if (channels_ != nullptr) channels_->WriteToChannel(target_.channel, text, "\r\n");
  } else {
    PrintText(text);
    PrintText("\r\n");
  }
  target_ = OutputTarget::Screen();
}

void Console::PrintNumber(int64_t n) {
  // Both calls go to the same target, because only the PrintLine at the end resets it.
  PrintText(NumberText(n));
  PrintLine(" ");
}

void Console::SetColor(int foreground, int background) {
  // Foreground 31 is colour 15 plus the blink bit: 15 | (16 << 3) gives 8Fh. Background 9 is cut
  // to 1.
  attribute_ = static_cast<uint8_t>((foreground & 0x0F) | ((foreground & 0x10) << 3) |
                                    ((background & 0x07) << 4));
}

void Console::Locate(int row, int column) {
  screen_.SetCursor({row - 1, column - 1});
  display_.Changed(screen_);
}

void Console::ClearScreen() {
  screen_.Clear(attribute_);
  display_.Changed(screen_);
}

void Console::CenterLine(std::string& text) {
  if (text.empty() || text.size() > 79) return;
  text.insert(0, static_cast<size_t>(CenterPadding(text.size())), ' ');
  PrintLine(text);
}

void Console::CenterLine(std::string_view text) {
  std::string padded(text);
  CenterLine(padded);
}

void Console::PrintRunAt(std::string_view text, int row, int column, int attribute) {
  if (text.empty()) return;
  screen_.WriteCells(row - 1, column - 1, text, attribute);
  display_.Changed(screen_);
}

void Console::ClearRegion(int top, int left, int bottom, int right, int attribute) {
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      screen_.WriteCell(row - 1, column - 1, ' ', attribute);
    }
  }
  display_.Changed(screen_);
}

void Console::DrawBox(int top, int left, int bottom, int right, int style, int attribute) {
  struct LineStyle {
    uint8_t horizontal, vertical, top_left, top_right, bottom_left, bottom_right;
  };
  static constexpr LineStyle kStyles[] = {
      {0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9},
      {0xCD, 0xBA, 0xC9, 0xBB, 0xC8, 0xBC},
      {0xCD, 0xB3, 0xD5, 0xB8, 0xD4, 0xBE},
      {0xC4, 0xBA, 0xD6, 0xB7, 0xD3, 0xBD},
  };
  // A style outside 1 to 4 draws the whole frame with one character, its low byte.
  const uint8_t own = static_cast<uint8_t>(style & 0xFF);
  const LineStyle lines =
      style >= 1 && style <= 4 ? kStyles[style - 1] : LineStyle{own, own, own, own, own, own};
  auto put = [&](int row, int column, uint8_t character) {
    screen_.WriteCell(row - 1, column - 1, character, attribute);
  };
  // A rectangle turned inside out has no frame.
  if (bottom < top || right < left) return;
  put(top, left, lines.top_left);
  for (int column = left + 1; column < right; ++column) put(top, column, lines.horizontal);
  put(top, right, lines.top_right);
  for (int row = top + 1; row < bottom; ++row) {
    put(row, left, lines.vertical);
    put(row, right, lines.vertical);
  }
  // The bottom edge comes last, so in a box one row high it overwrites the top edge.
  put(bottom, left, lines.bottom_left);
  for (int column = left + 1; column < right; ++column) put(bottom, column, lines.horizontal);
  put(bottom, right, lines.bottom_right);
  display_.Changed(screen_);
}

std::string NumberText(int64_t n) {
  // Two digits at a time from the end of a buffer: the counters call this for every line.
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char buffer[24];
  char* start = buffer + sizeof buffer;
  // The magnitude as unsigned, so that the most negative value has one too.
  uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  // 12345 gives the pairs 45 and 23 and leaves 1 for the single-digit branch; the sign goes in
  // front last.
  while (magnitude >= 100) {
    const size_t pair = static_cast<size_t>(magnitude % 100) * 2;
    magnitude /= 100;
    *--start = kPairs[pair + 1];
    *--start = kPairs[pair];
  }
  if (magnitude >= 10) {
    const size_t pair = static_cast<size_t>(magnitude) * 2;
    *--start = kPairs[pair + 1];
    *--start = kPairs[pair];
  } else {
    *--start = static_cast<char>('0' + magnitude);
  }
  *--start = n < 0 ? '-' : ' ';
  return std::string(start, static_cast<size_t>(buffer + sizeof buffer - start));
}

int CenterPadding(size_t length) {
  // The formula would give 1 here and fill the row to column 80, so a text of 79 starts at the
  // left edge.
  if (length == 79) return 0;
  const int l = static_cast<int>(length);
  // Odd lengths round the half up: 21 gives 30, while 22 and 23 both give 29.
  return l % 2 == 0 ? 40 - l / 2 : (81 - l) / 2;
}

}  // namespace board
