#pragma once

#include <string_view>

#include "display.h"
#include "text_screen.h"

namespace board {

// Where a log display writes its text.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all of the bytes, as far as the sink can.
  virtual void Write(std::string_view bytes) = 0;
};

// The display of a run without a terminal (CI, cron, a batch without a console): it shows
// nothing while the program runs, and at the end writes the last screen's non-blank rows as
// UTF-8 text, one line each, so that a log shows the outcome.
class LogDisplay : public Display {
 public:
  // Writes to `sink`, which must outlive the display.
  explicit LogDisplay(ByteSink& sink) : sink_(sink) {}

  void OnGlyph(uint8_t, uint8_t) override {}
  void OnControl(uint8_t) override {}
  void Changed(const TextScreen&) override {}
  void Flush(const TextScreen&) override {}
  void Finish(const TextScreen& screen) override;

 private:
  ByteSink& sink_;
  bool finished_ = false;
};

}  // namespace board
