// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "screen/display.h"
#include "screen/glyph_encoding.h"
#include "screen/text_screen.h"

namespace board {

// Where a log display writes its text.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all of the bytes, as far as the sink can.
  virtual void Write(std::string_view bytes) = 0;
};

// The display of a run without a terminal (CI, cron, a batch without a console): it shows
// nothing while the program runs, and at the end writes the run's log lines, so that a log
// holds one line per run (per listing, for a run of several). A run that gave no line leaves the
// last screen's non-blank rows instead, one line each, in the glyph encoding.
class LogDisplay : public Display {
 public:
  // Where the glyph encoding comes from: asked only when a screen is written out, as making
  // one costs more than the rest of a short run.
  using GlyphSource = const GlyphEncoding& (*)();

  // Writes to `sink`, which must outlive the display, as must `glyphs`.
  LogDisplay(ByteSink& sink, const GlyphEncoding& glyphs) : sink_(sink), glyphs_(&glyphs) {}
  // Writes to `sink`, in the encoding `glyphs` gives when it is first needed.
  explicit LogDisplay(ByteSink& sink, GlyphSource glyphs = &GlyphEncoding::Utf8)
      : sink_(sink), glyph_source_(glyphs) {}

  void OnGlyph(uint8_t, uint8_t) override {}
  void OnControl(uint8_t) override {}
  void Changed(const TextScreen&) override {}
  void Flush(const TextScreen&) override {}
  void Finish(const TextScreen& screen) override;
  // Keeps the line for Finish, after the lines given before it (one per listing of a run).
  void Log(std::string_view line) override {
    lines_ += line;
    lines_ += '\n';
  }

 private:
  ByteSink& sink_;
  const GlyphEncoding* glyphs_ = nullptr;
  GlyphSource glyph_source_ = nullptr;
  std::string lines_;
  bool finished_ = false;
};

// The display of a run whose screen is shown while standard error goes elsewhere (a file, a
// pipe): the screen through another display, and at the end the run's log lines on the sink,
// so that a log holds its line whether or not a screen was shown.
class ScreenAndLogDisplay : public Display {
 public:
  ScreenAndLogDisplay(std::unique_ptr<Display> shown, std::unique_ptr<ByteSink> sink)
      : shown_(std::move(shown)), sink_(std::move(sink)) {}

  void OnGlyph(uint8_t character, uint8_t attribute) override {
    shown_->OnGlyph(character, attribute);
  }
  void OnControl(uint8_t byte) override { shown_->OnControl(byte); }
  void Changed(const TextScreen& screen) override { shown_->Changed(screen); }
  void Flush(const TextScreen& screen) override { shown_->Flush(screen); }
  ScreenOperations* Operations() override { return shown_->Operations(); }
  // The screen's last frame first, then the lines.
  void Finish(const TextScreen& screen) override;
  void Log(std::string_view line) override {
    shown_->Log(line);
    lines_ += line;
    lines_ += '\n';
  }

 private:
  std::unique_ptr<Display> shown_;
  std::unique_ptr<ByteSink> sink_;
  std::string lines_;
  bool finished_ = false;
};

}  // namespace board
