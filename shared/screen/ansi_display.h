// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "keys/clock.h"
#include "screen/display.h"
#include "screen/glyph_encoding.h"
#include "screen/terminal_device.h"
#include "screen/text_screen.h"

namespace board {

// The SGR sequence that selects a screen attribute on an ANSI terminal: reset, then the
// foreground (30-37, or 90-97 for the bright half, never bold), the background (40-47) and
// 5 for blink. BIOS colour numbers are turned into ANSI ones on the way.
[[nodiscard]] std::string SgrFor(uint8_t attribute);

// The bytes that put a terminal back after a display used it: default colours, autowrap
// on, cursor visible.
inline constexpr std::string_view kAnsiRestoreSequence = "\x1b[0m\x1b[?7h\x1b[?25h";

// Shows the text screen on an ANSI terminal. Until the screen is anchored, teletype output
// goes out as a stream at the terminal's own cursor; from then on the screen's rows are the
// top rows of the terminal, and each frame sends only the cells that differ from what the
// terminal shows. Frames are capped at about 60 a second.
class AnsiDisplay : public Display {
 public:
  // The shortest time between two frames drawn by Changed.
  static constexpr std::chrono::nanoseconds kFrameInterval{16'666'667};

  // Draws on `terminal`, timing frames by `clock`, each glyph in `glyphs`; all must outlive
  // the display.
  AnsiDisplay(TerminalDevice& terminal, Clock& clock,
              const GlyphEncoding& glyphs = GlyphEncoding::Utf8());

  void OnGlyph(uint8_t character, uint8_t attribute) override;
  void OnControl(uint8_t byte) override;
  void Changed(const TextScreen& screen) override {
    // Inline, as the console calls it at every change of the screen.
    if (finished_ || !HasWork(screen)) return;
    // Too soon after the last frame: the change stays pending (HasWork) until the next
    // Changed after the interval, or Flush. The coarse reading is asked at every change; as
    // it is never ahead, no frame comes early, and one comes a few milliseconds late at most.
    if (last_frame_.has_value() && clock_.CoarseNow() - *last_frame_ < kFrameInterval) return;
    DrawFrame(screen);
  }
  void Flush(const TextScreen& screen) override;
  void Finish(const TextScreen& screen) override;

 private:
  enum class Mode { kStream, kAnchored };
  enum class Paint { kChangedCells, kEveryCell };

  static constexpr size_t kCellCount = TextScreen::kRows * TextScreen::kColumns;
  // Stream output is sent early once this much waits, so that memory stays bounded.
  static constexpr size_t kStreamBufferLimit = 64 * 1024;

  // True when the terminal lags behind: stream bytes wait, or the screen changed.
  [[nodiscard]] bool HasWork(const TextScreen& screen) const {
    if (!out_.empty()) return true;
    if (!screen.Anchored()) return false;
    return mode_ == Mode::kStream || screen.Version() != drawn_version_;
  }
  void DrawFrame(const TextScreen& screen);
  // The note on the last row of a terminal smaller than the screen: the size it needs.
  void DrawSizeNote();
  void DrawCells(const TextScreen& screen, Paint paint);
  void PlaceCursor(const TextScreen& screen);
  void MoveTo(CursorPosition position);
  void SelectAttribute(uint8_t attribute);
  void SendPending();

  TerminalDevice& terminal_;
  Clock& clock_;
  const GlyphEncoding& glyphs_;
  Mode mode_ = Mode::kStream;
  bool finished_ = false;
  std::optional<std::chrono::nanoseconds> last_frame_;
  // Bytes for the terminal that wait for the next frame.
  std::string out_;
  // The attribute the terminal draws in, when known.
  std::optional<uint8_t> terminal_attribute_;
  // Where the terminal's cursor is, when known.
  std::optional<CursorPosition> terminal_cursor_;
  // What the terminal shows of the screen, valid once anchored.
  std::array<Cell, kCellCount> shown_{};
  TerminalSize shown_size_{};
  uint64_t drawn_version_ = 0;
};

}  // namespace board
