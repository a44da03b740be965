// SPDX-License-Identifier: MIT
#include "console_key_events.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "keys/keys.h"
#include "screen/cp437.h"

namespace board {

namespace {

// The xterm spelling of an extended key without its modifier: the CSI parameter before the
// modifier and the final byte. Spelling the console's keys this way lets the terminal decoder's
// one table of PC scan codes serve both.
struct XtermKey {
  int number;
  char final;
};

std::optional<XtermKey> XtermKeyFor(uint16_t key) {
  switch (key) {
    case virtual_key::kHome:
      return XtermKey{1, 'H'};
    case virtual_key::kEnd:
      return XtermKey{1, 'F'};
    case virtual_key::kUp:
      return XtermKey{1, 'A'};
    case virtual_key::kDown:
      return XtermKey{1, 'B'};
    case virtual_key::kRight:
      return XtermKey{1, 'C'};
    case virtual_key::kLeft:
      return XtermKey{1, 'D'};
    case virtual_key::kInsert:
      return XtermKey{2, '~'};
    case virtual_key::kDelete:
      return XtermKey{3, '~'};
    case virtual_key::kPageUp:
      return XtermKey{5, '~'};
    case virtual_key::kPageDown:
      return XtermKey{6, '~'};
    default:
      break;
  }
  if (key >= virtual_key::kF1 && key <= virtual_key::kF1 + 3) {
    return XtermKey{1, static_cast<char>('P' + (key - virtual_key::kF1))};
  }
  // F5-F12 are CSI 15, 17-21, 23 and 24 ~.
  constexpr int kFunctionNumbers[] = {15, 17, 18, 19, 20, 21, 23, 24};
  if (key >= virtual_key::kF1 + 4 && key <= virtual_key::kF12) {
    return XtermKey{kFunctionNumbers[key - virtual_key::kF1 - 4], '~'};
  }
  return std::nullopt;
}

bool IsModifierOnly(uint16_t key) {
  return key == virtual_key::kShift || key == virtual_key::kControl || key == virtual_key::kAlt ||
         key == virtual_key::kCapsLock || key == virtual_key::kNumLock ||
         key == virtual_key::kScrollLock || key == virtual_key::kLeftWindows ||
         key == virtual_key::kRightWindows ||
         (key >= virtual_key::kLeftShift && key <= virtual_key::kRightAlt);
}

std::string Decoded(std::string_view sequence) {
  return DecodeKey(sequence, InputWait::kWaitPassed).key;
}

// Alt with a key that has an Alt code (letters, top-row digits, '-', '='): the decoder's ESC
// prefix stands for Alt.
std::string AltKey(uint16_t key) {
  char plain = 0;
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) plain = static_cast<char>(key);
  if (key == virtual_key::kMinus) plain = '-';
  if (key == virtual_key::kEquals) plain = '=';
  if (plain == 0) return {};
  const char sequence[] = {'\x1b', plain};
  return Decoded(std::string_view(sequence, 2));
}

std::string CharacterKey(char16_t character) {
  // Control characters are the key's byte, not the glyph code page 437 shows for it.
  if (character < 0x20 || character == 0x7F) return std::string(1, static_cast<char>(character));
  if (character >= 0xD800 && character <= 0xDFFF) return {};  // half of a pair: no CP437 glyph
  const std::optional<uint8_t> byte = Cp437FromCodePoint(character);
  if (!byte.has_value()) return {};
  return std::string(1, static_cast<char>(*byte));
}

std::string SingleKey(const ConsoleKeyEvent& event) {
  const uint16_t key = event.virtual_key;
  if (IsModifierOnly(key)) return {};
  const uint32_t state = event.control_keys;
  const bool shift = (state & control_key::kShift) != 0;
  const bool ctrl = (state & (control_key::kLeftCtrl | control_key::kRightCtrl)) != 0;
  const bool alt = (state & (control_key::kLeftAlt | control_key::kRightAlt)) != 0;

  if (const std::optional<XtermKey> xterm = XtermKeyFor(key)) {
    const int modifier = 1 + (shift ? 1 : 0) + (alt ? 2 : 0) + (ctrl ? 4 : 0);
    const std::string sequence =
        "\x1b[" + std::to_string(xterm->number) + ";" + std::to_string(modifier) + xterm->final;
    return Decoded(sequence);
  }
  // AltGr arrives as Ctrl and Alt with the character it makes.
  const bool alt_gr = ctrl && alt && event.character >= 0x20;
  if (alt && !alt_gr) return AltKey(key);
  if (key == virtual_key::kTab && shift) return std::string{'\0', '\x0F'};
  if (ctrl && !alt_gr && key == '2') return std::string{'\0', '\x03'};
  if (event.character == 0) return {};
  return CharacterKey(event.character);
}

}  // namespace

std::string DosKeyFor(const ConsoleKeyEvent& event) {
  if (!event.key_down) return {};
  const std::string single = SingleKey(event);
  std::string keys;
  for (int i = 0; i < std::max<int>(event.repeat_count, 1); ++i) keys += single;
  return keys;
}

}  // namespace board
