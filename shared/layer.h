#pragma once

#include "channels.h"
#include "clock.h"
#include "console.h"
#include "display.h"
#include "file_helpers.h"
#include "file_system.h"
#include "text_screen.h"

namespace board {

// The program-wide state both programs run on: the screen, the console, the file channels
// and the whole-file helpers, over a file system, a display and a clock that the caller
// chooses (the real ones, or test doubles).
class Layer {
 public:
  Layer(FileSystem& files, Display& display, Clock& clock);

  // Ends the run: everything written reaches its file, the last screen is shown and the
  // terminal restored. Returns `exit_code` for the program to return from main.
  [[nodiscard]] int EndProgram(int exit_code);

  FileSystem& files;
  Clock& clock;
  TextScreen screen;
  Console console;
  ChannelTable channels;
  FileHelpers helpers;
};

}  // namespace board
