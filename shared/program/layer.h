// SPDX-License-Identifier: MIT
#pragma once

#include "files/channels.h"
#include "files/file_helpers.h"
#include "files/file_system.h"
#include "files/replacer.h"
#include "keys/clock.h"
#include "keys/key_source.h"
#include "keys/keyboard.h"
#include "program/platform.h"
#include "screen/console.h"
#include "screen/display.h"
#include "screen/text_screen.h"

namespace board {

// The program-wide state both programs run on: the screen, the console, the file channels,
// the whole-file helpers and the keyboard, over a file system, a display, a clock and a key
// source that the caller chooses (the real ones, or test doubles).
// Its parts stay public: as the composition root it only builds and wires them for the runs.
class Layer {
 public:
  // A run without a keyboard: pauses last their time, ReadKey finds no key.
  Layer(FileSystem& file_system, Replacer& replacements, Display& display, Clock& run_clock);
  // A run whose keys come from `keys`.
  Layer(FileSystem& file_system, Replacer& replacements, Display& display, Clock& run_clock,
        KeySource& keys);
  // A run on a platform's pieces, starting from the screen it found.
  explicit Layer(Platform& platform);

  // Ends the run: everything written reaches its file, the last screen is shown and the
  // terminal restored. Returns `exit_code` for the program to return from main.
  [[nodiscard]] int EndProgram(int exit_code);

  FileSystem& files;
  // The claims and replacements beside `files`.
  Replacer& replacer;
  Clock& clock;
  // Whether a terminal shows the run; tests set it for a run without one.
  TerminalPresence terminal = TerminalPresence::kTerminal;
  TextScreen screen;
  Console console;
  ChannelTable channels;
  FileHelpers helpers;
  Keyboard keyboard;
};

}  // namespace board
