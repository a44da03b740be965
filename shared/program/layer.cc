// SPDX-License-Identifier: MIT
#include "program/layer.h"

namespace board {

Layer::Layer(FileSystem& file_system, Replacer& replacements, Display& display, Clock& run_clock)
    : Layer(file_system, replacements, display, run_clock, NoKeys()) {}

Layer::Layer(FileSystem& file_system, Replacer& replacements, Display& display, Clock& run_clock,
             KeySource& keys)
    : files(file_system),
      replacer(replacements),
      clock(run_clock),
      console(screen, display),
      channels(file_system, replacements, console),
      helpers(file_system),
      keyboard(console, keys, run_clock) {
  // The console and the channel table need each other: the table takes the console when built, so
  // the console gets the table only here, once both exist.
  console.AttachChannels(&channels);
}

// `display` and `keys` must not be null: both are dereferenced here, and `platform` still owns
// them.
Layer::Layer(Platform& platform)
    : Layer(platform.files, platform.replacer, *platform.display, platform.clock, *platform.keys) {
  terminal = platform.terminal;
  if (platform.screen_at_start) screen.StartFrom(*platform.screen_at_start);
}

int Layer::EndProgram(int exit_code) {
  // Channels were built over the console, so they close before it finishes.
  channels.CloseAll();
  console.Finish();
  return exit_code;
}

}  // namespace board
