// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace board {

// Whether the bytes read so far may still grow into a longer key sequence.
enum class InputWait {
  kMoreMayFollow,  // just read: the rest of a sequence may still be on its way
  kWaitPassed,     // the short wait after the last byte passed with nothing more
};

// One decoding step: how many bytes of the input the first key took, and its DOS text.
struct DecodedKey {
  // Bytes taken; 0 when the input is empty or begins a sequence that is not complete yet.
  size_t consumed = 0;
  // One character, or 00h and a PC scan code; empty when the bytes taken mean no DOS key.
  std::string key;
  friend bool operator==(const DecodedKey&, const DecodedKey&) = default;
};

// Decodes the first key of terminal input into the text DOS direct console input gives for
// it. Understood: xterm's and VT220's CSI and SS3 keys with the xterm modifier parameter,
// rxvt's keys and its $ ^ @ suffixes, the Linux console's F1-F5 (ESC [ [ A..E), tmux's
// Home and End; F1-F12, the arrows, Home, End, PgUp, PgDn, Ins and Del give 00h and their
// scan code, Alt before Ctrl before Shift. ESC before a letter or digit is Alt with it (00h
// and the Alt scan code), ESC before a key sequence is Alt with that key, and a lone ESC is
// the Esc key once the wait passed. 7Fh gives 08h, 00h gives Ctrl-2 (00h 03h), CR stays
// 0Dh, UTF-8 text becomes its code page 437 byte (none when it has none, and bytes that are
// not UTF-8 pass as they are). ESC [ 25~ to 34~ are Shift-F3 to Shift-F10 as rxvt sends
// them. Sequences with no DOS key (bracketed paste marks, focus reports) are taken and give
// no key.
[[nodiscard]] DecodedKey DecodeKey(std::string_view input, InputWait wait);

}  // namespace board
