// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

namespace board {

// The control-key state bits of a console key event, with the values the console uses.
namespace control_key {
inline constexpr uint32_t kRightAlt = 0x0001;
inline constexpr uint32_t kLeftAlt = 0x0002;
inline constexpr uint32_t kRightCtrl = 0x0004;
inline constexpr uint32_t kLeftCtrl = 0x0008;
inline constexpr uint32_t kShift = 0x0010;
inline constexpr uint32_t kEnhanced = 0x0100;
}  // namespace control_key

// The virtual key codes the translation looks at, with the console's values.
namespace virtual_key {
inline constexpr uint16_t kTab = 0x09;
inline constexpr uint16_t kShift = 0x10;
inline constexpr uint16_t kControl = 0x11;
inline constexpr uint16_t kAlt = 0x12;
inline constexpr uint16_t kCapsLock = 0x14;
inline constexpr uint16_t kPageUp = 0x21;
inline constexpr uint16_t kPageDown = 0x22;
inline constexpr uint16_t kEnd = 0x23;
inline constexpr uint16_t kHome = 0x24;
inline constexpr uint16_t kLeft = 0x25;
inline constexpr uint16_t kUp = 0x26;
inline constexpr uint16_t kRight = 0x27;
inline constexpr uint16_t kDown = 0x28;
inline constexpr uint16_t kInsert = 0x2D;
inline constexpr uint16_t kDelete = 0x2E;
inline constexpr uint16_t kLeftWindows = 0x5B;
inline constexpr uint16_t kRightWindows = 0x5C;
inline constexpr uint16_t kF1 = 0x70;
inline constexpr uint16_t kF12 = 0x7B;
inline constexpr uint16_t kNumLock = 0x90;
inline constexpr uint16_t kScrollLock = 0x91;
inline constexpr uint16_t kLeftShift = 0xA0;
inline constexpr uint16_t kRightAlt = 0xA5;
inline constexpr uint16_t kEquals = 0xBB;
inline constexpr uint16_t kMinus = 0xBD;
}  // namespace virtual_key

// The fields of a console key event that decide its DOS key.
struct ConsoleKeyEvent {
  bool key_down = true;
  uint16_t repeat_count = 1;
  uint16_t virtual_key = 0;
  // The UTF-16 character the console made of the key, 0 for none.
  char16_t character = 0;
  uint32_t control_keys = 0;
};

// The text DOS direct console input gives for a console key event: one character (code page
// 437), or 00h and a PC scan code for F1-F12, the arrows, Home, End, PgUp, PgDn, Ins and Del
// (Alt before Ctrl before Shift), Alt with a letter, a top-row digit, '-' or '=', Shift-Tab
// and Ctrl-2. Repeats give the text that often. Empty for key releases, Shift, Ctrl, Alt, the
// lock and Windows keys alone, and keys that make no DOS key. Ctrl-C is the character 03h.
// AltGr (Ctrl and Alt with a character) gives the character.
[[nodiscard]] std::string DosKeyFor(const ConsoleKeyEvent& event);

}  // namespace board
