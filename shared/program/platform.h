// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "files/replacer.h"
#include "keys/clock.h"
#include "keys/key_source.h"
#include "screen/display.h"
#include "screen/text_screen.h"

namespace board {

// The environment a program was started with: NAME=value entries in their stored order.
using EnvironmentBlock = std::vector<std::string>;

// Whether a run has a terminal, where someone may watch the screen and press a key.
enum class TerminalPresence {
  kTerminal,  // the screen is shown and keys are read from it
  // The screen is shown and keys are read, but standard error is a log (a file, a pipe): a
  // batch or a scheduled task, whose window may be hidden, so it waits as a run without one.
  kTerminalWithLog,
  kNoTerminal,  // cron, a service, a dumb terminal: a log line on standard error instead
};

// What a program runs on: the real machine's pieces, chosen in one place.
struct Platform {
  FileSystem& files;
  // The claims and replacements beside `files`.
  Replacer& replacer;
  Clock& clock;
  // The terminal the program runs in, or a log of the last screen on standard error when it
  // has none.
  std::unique_ptr<Display> display;
  // The keyboard: the terminal, in raw mode for the run, and standard input.
  std::unique_ptr<KeySource> keys;
  // The environment block the program was started with.
  EnvironmentBlock environment;
  // The command tail's words; a platform that has only the tail hands it as one word.
  std::vector<std::string> arguments;
  // The screen and cursor found at start where the platform can read them, else null.
  std::unique_ptr<ScreenContents> screen_at_start;
  // Whether the display is a terminal's.
  TerminalPresence terminal = TerminalPresence::kTerminal;
};

// Builds the platform of the machine the program runs on. `argc` and `argv` are main's, for
// platforms that hand the command line over that way.
[[nodiscard]] Platform MakeRealPlatform(int argc, char** argv);

}  // namespace board
