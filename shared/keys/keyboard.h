// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "keys/clock.h"
#include "keys/key_source.h"
#include "screen/console.h"

namespace board {

// The BIOS timer's tick count at a time of the clock: 1193182 ticks every 65536 seconds
// (about 18.2 a second) from the clock's zero; times before it count as tick 0.
[[nodiscard]] int64_t TimerTicksAt(std::chrono::nanoseconds time);

// The first time of the clock at which the tick count is `tick`.
[[nodiscard]] std::chrono::nanoseconds TimerTickStart(int64_t tick);

// Timed waits and the keyboard, as the programs' DOS console had them, over a key source and
// the clock.
class Keyboard {
 public:
  // How long the rest of a key sequence is waited for before a lone ESC is the Esc key.
  static constexpr std::chrono::milliseconds kEscapeWait{50};

  // Waits on `keys` and `clock`, flushing `console` first; all must outlive the keyboard.
  Keyboard(Console& console, KeySource& keys, Clock& clock);

  // Throws away the keys typed so far, shows the screen, then waits seconds x 18 timer ticks
  // (the product's low 16 bits; 0 waits for a key without limit) or until a key is typed at
  // the terminal, which is left for ReadKey. Ctrl-C meanwhile is such a key.
  void Pause(int32_t seconds);

  // The next key on standard input, without waiting: empty when none waits, else one
  // character or 00h and a PC scan code. Ctrl-C is the key 03h.
  [[nodiscard]] std::string ReadKey();

 private:
  Console& console_;
  KeySource& keys_;
  Clock& clock_;
  // Bytes read from a terminal standard input that the keys returned so far left over.
  std::string pending_;
};

}  // namespace board
