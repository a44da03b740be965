// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include "screen/text_screen.h"

namespace board {

// Shows the text screen somewhere: on the terminal, or nowhere until the run ends.
// The console tells it of every change; the display decides when to draw.
class Display : public TeletypeListener {
 public:
  // The screen changed; the display may draw now or later (frames are capped).
  virtual void Changed(const TextScreen& screen) = 0;
  // Draws everything now: called before any wait.
  virtual void Flush(const TextScreen& screen) = 0;
  // The run is over: a final frame, then the terminal as it was (the last screen stays).
  // Called once; later calls do nothing.
  virtual void Finish(const TextScreen& screen) = 0;
  // The listener that performs every screen operation itself, for a display that writes the
  // real screen as the program does; null for a display that draws the model.
  virtual ScreenOperations* Operations() { return nullptr; }
  // How the run ended, as one line for a log ("program: path: what happened"), given before
  // Finish; a display that shows the screen has no use for it.
  virtual void Log(std::string_view line) { (void)line; }
};

}  // namespace board
