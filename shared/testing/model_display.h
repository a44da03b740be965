#pragma once

#include <string>

#include "display.h"

namespace board {

// A display that shows nothing: the test reads the screen model itself. It records the
// teletype stream and how often it was flushed and finished.
class ModelDisplay : public Display {
 public:
  void OnGlyph(uint8_t character, uint8_t) override { stream += static_cast<char>(character); }
  void OnControl(uint8_t byte) override { stream += static_cast<char>(byte); }
  void Changed(const TextScreen&) override {}
  void Flush(const TextScreen&) override { ++flushes; }
  void Finish(const TextScreen&) override { ++finishes; }

  std::string stream;
  int flushes = 0;
  int finishes = 0;
};

}  // namespace board
