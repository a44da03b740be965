// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "screen/display.h"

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
  void Log(std::string_view line) override {
    log_line = line;
    log_lines.emplace_back(line);
  }

  std::string stream;
  // The run's last log line, empty until one is given, and every line given.
  std::string log_line;
  std::vector<std::string> log_lines;
  int flushes = 0;
  int finishes = 0;
};

}  // namespace board
