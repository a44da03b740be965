// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace board {

// The size of a terminal in character cells.
struct TerminalSize {
  int rows = 25;
  int columns = 80;
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// The terminal a display draws on: bytes out, its size, and putting it back as it was found.
class TerminalDevice {
 public:
  virtual ~TerminalDevice() = default;
  // Sends bytes to the terminal (all of them, or as many as it takes).
  virtual void Write(std::string_view bytes) = 0;
  // The current size; 25 rows by 80 columns when the terminal does not tell.
  [[nodiscard]] virtual TerminalSize Size() = 0;
  // Writes the restore sequence and puts the terminal modes back as found; a second call
  // does nothing.
  virtual void Restore() = 0;
  // The bytes that Restore writes, also when the program is ended by a signal.
  virtual void SetRestoreSequence(std::string bytes) = 0;
};

}  // namespace board
