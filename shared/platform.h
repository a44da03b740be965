#pragma once

#include <memory>

#include "clock.h"
#include "display.h"
#include "file_system.h"
#include "key_source.h"

namespace board {

// What a program runs on: the real machine's pieces, chosen in one place.
struct Platform {
  FileSystem& files;
  Clock& clock;
  // The terminal the program runs in, or a log of the last screen on standard error when it
  // has none.
  std::unique_ptr<Display> display;
  // The keyboard: the terminal, in raw mode for the run, and standard input.
  std::unique_ptr<KeySource> keys;
};

// Builds the platform of the machine the program runs on.
[[nodiscard]] Platform MakeRealPlatform();

}  // namespace board
