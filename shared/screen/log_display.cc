// SPDX-License-Identifier: MIT
#include "screen/log_display.h"

#include <string>

#include "screen/cp437.h"

namespace board {

void LogDisplay::Finish(const TextScreen& screen) {
  if (finished_) return;
  finished_ = true;
  if (!lines_.empty()) {
    sink_.Write(lines_);
    return;
  }
  const GlyphEncoding& glyphs = glyphs_ != nullptr ? *glyphs_ : glyph_source_();
  std::string text;
  for (int row = 0; row < TextScreen::kRows; ++row) {
    // Both 00h and 20h show as blanks; neither is worth a line, nor a line's tail.
    int end = TextScreen::kColumns;
    while (end > 0 && Cp437Glyph(screen.At(row, end - 1).character) == " ") --end;
    if (end == 0) continue;
    for (int column = 0; column < end; ++column)
      text += glyphs.Of(screen.At(row, column).character);
    text += '\n';
  }
  if (!text.empty()) sink_.Write(text);
}

void ScreenAndLogDisplay::Finish(const TextScreen& screen) {
  if (finished_) return;
  finished_ = true;
  shown_->Finish(screen);
  if (!lines_.empty()) sink_->Write(lines_);
}

}  // namespace board
