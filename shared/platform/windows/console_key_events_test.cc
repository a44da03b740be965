// SPDX-License-Identifier: MIT
#include "console_key_events.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace board {
namespace {

using control_key::kEnhanced;
using control_key::kLeftAlt;
using control_key::kLeftCtrl;
using control_key::kRightAlt;
using control_key::kShift;

// One row: the console event put in and the exact bytes DosKeyFor must return for it.
struct KeyCase {
  // Also the test's name suffix, so it must be unique in the table and hold only letters, digits
  // and underscores, as GoogleTest asks.
  const char* name;
  ConsoleKeyEvent event;
  // A std::string because extended keys begin with a zero byte, which would end a C string. Empty
  // means the event gives no key.
  std::string dos_key;
};

// Names the row in test output, which would otherwise show its bytes, pointers included.
void PrintTo(const KeyCase& key_case, std::ostream* out) { *out << key_case.name; }

// Builds a key press with a repeat count of 1, in the field order of ConsoleKeyEvent. Releases and
// other repeat counts are written out as ConsoleKeyEvent in the table. The character is passed
// apart from the key, because Ctrl or AltGr changes it while the key stays: Ctrl-A is 'A' with
// 01h.
ConsoleKeyEvent Down(uint16_t key, char16_t character, uint32_t state = 0) {
  return {true, 1, key, character, state};
}

// The braces list the two bytes, so the leading zero is kept and the length is 2; 0x3B gives 00h
// 3Bh. The cast is needed since list initialization does not narrow an int variable to char by
// itself.
std::string Extended(int scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

class DosKeyForTest : public testing::TestWithParam<KeyCase> {};

// The strings compare by length and content, zero bytes included, so an extended key that lost its
// leading 00h would fail.
TEST_P(DosKeyForTest, GivesTheDosKey) {
  EXPECT_EQ(DosKeyFor(GetParam().event), GetParam().dos_key);
}

// Key codes are virtual keys, so letters stay uppercase whatever the character is. The extended
// keys go through an xterm spelling: F2 with Shift, Alt and Ctrl has modifier 1 + 1 + 2 + 4 = 8,
// is decoded from ESC [1;8Q and gives 00h 69h. That lookup comes before the character, so Delete
// gives 53h although its event carries 7Fh. Ctrl with Alt counts as AltGr only when the character
// is 20h or above; right Alt alone is plain Alt. A repeat count of 0 is raised to 1.
INSTANTIATE_TEST_SUITE_P(
    Keys, DosKeyForTest,
    testing::Values(
        // Characters: ASCII, control keys, code page 437 letters, none for what it lacks.
        KeyCase{"letter", Down('A', u'a'), "a"},
        KeyCase{"shifted_letter", Down('A', u'A', kShift), "A"},
        KeyCase{"enter", Down(0x0D, u'\r'), "\r"}, KeyCase{"escape", Down(0x1B, u'\x1b'), "\x1b"},
        KeyCase{"backspace", Down(0x08, u'\b'), "\b"},
        KeyCase{"tab", Down(virtual_key::kTab, u'\t'), "\t"},
        KeyCase{"ctrl_c_is_a_key", Down('C', u'\x03', kLeftCtrl), "\x03"},
        KeyCase{"ctrl_a", Down('A', u'\x01', kLeftCtrl), "\x01"},
        KeyCase{"umlaut_in_cp437", Down(0xDE, u'\u00e4'), "\x84"},
        KeyCase{"euro_has_no_cp437_byte", Down('E', u'\u20ac'), ""},
        KeyCase{"half_of_a_surrogate_pair", Down(0, u'\xd83d'), ""},
        KeyCase{"alt_gr_makes_a_character", Down('Q', u'@', kLeftCtrl | kRightAlt), "@"},
        // Extended keys alone and with Shift, Ctrl, Alt; Alt wins over Ctrl over Shift.
        KeyCase{"f1", Down(virtual_key::kF1, 0), Extended(0x3B)},
        KeyCase{"shift_f1", Down(virtual_key::kF1, 0, kShift), Extended(0x54)},
        KeyCase{"ctrl_f5", Down(virtual_key::kF1 + 4, 0, kLeftCtrl), Extended(0x62)},
        KeyCase{"alt_f10", Down(virtual_key::kF1 + 9, 0, kLeftAlt), Extended(0x71)},
        KeyCase{"f11", Down(virtual_key::kF1 + 10, 0), Extended(0x85)},
        KeyCase{"ctrl_f12", Down(virtual_key::kF12, 0, kLeftCtrl), Extended(0x8A)},
        KeyCase{"alt_wins_over_ctrl_and_shift",
                Down(virtual_key::kF1 + 1, 0, kLeftAlt | kLeftCtrl | kShift), Extended(0x69)},
        KeyCase{"left", Down(virtual_key::kLeft, 0, kEnhanced), Extended(0x4B)},
        KeyCase{"keypad_left_without_num_lock", Down(virtual_key::kLeft, 0), Extended(0x4B)},
        KeyCase{"ctrl_left", Down(virtual_key::kLeft, 0, kEnhanced | kLeftCtrl), Extended(0x73)},
        KeyCase{"shift_left_is_left", Down(virtual_key::kLeft, 0, kShift), Extended(0x4B)},
        KeyCase{"alt_up", Down(virtual_key::kUp, 0, kLeftAlt), Extended(0x98)},
        KeyCase{"home", Down(virtual_key::kHome, 0), Extended(0x47)},
        KeyCase{"ctrl_end", Down(virtual_key::kEnd, 0, kLeftCtrl), Extended(0x75)},
        KeyCase{"page_up", Down(virtual_key::kPageUp, 0), Extended(0x49)},
        KeyCase{"ctrl_page_down", Down(virtual_key::kPageDown, 0, kLeftCtrl), Extended(0x76)},
        KeyCase{"insert", Down(virtual_key::kInsert, 0), Extended(0x52)},
        KeyCase{"delete_with_its_character", Down(virtual_key::kDelete, u'\x7f'), Extended(0x53)},
        KeyCase{"right", Down(virtual_key::kRight, 0), Extended(0x4D)},
        KeyCase{"down", Down(virtual_key::kDown, 0), Extended(0x50)},
        // Alt with letters, digits, '-' and '='; nothing for Alt with other keys.
        KeyCase{"alt_x", Down('X', u'x', kLeftAlt), Extended(0x2D)},
        KeyCase{"right_alt_a", Down('A', u'a', kRightAlt), Extended(0x1E)},
        KeyCase{"alt_1", Down('1', u'1', kLeftAlt), Extended(0x78)},
        KeyCase{"alt_0", Down('0', u'0', kLeftAlt), Extended(0x81)},
        KeyCase{"alt_minus", Down(virtual_key::kMinus, u'-', kLeftAlt), Extended(0x82)},
        KeyCase{"alt_equals", Down(virtual_key::kEquals, u'=', kLeftAlt), Extended(0x83)},
        KeyCase{"alt_comma", Down(0xBC, u',', kLeftAlt), ""},
        KeyCase{"shift_tab", Down(virtual_key::kTab, u'\t', kShift), Extended(0x0F)},
        KeyCase{"ctrl_2", Down('2', 0, kLeftCtrl), Extended(0x03)},
        // Modifier-only events, releases and keys without a DOS key give nothing.
        KeyCase{"shift_alone", Down(virtual_key::kShift, 0, kShift), ""},
        KeyCase{"ctrl_alone", Down(virtual_key::kControl, 0, kLeftCtrl), ""},
        KeyCase{"alt_alone", Down(virtual_key::kAlt, 0, kLeftAlt), ""},
        KeyCase{"left_shift_code", Down(virtual_key::kLeftShift, 0, kShift), ""},
        KeyCase{"caps_lock", Down(virtual_key::kCapsLock, 0), ""},
        KeyCase{"num_lock", Down(virtual_key::kNumLock, 0), ""},
        KeyCase{"windows_key", Down(virtual_key::kLeftWindows, 0), ""},
        KeyCase{"release", ConsoleKeyEvent{false, 1, 'A', u'a', 0}, ""},
        KeyCase{"key_without_character", Down(0x13, 0), ""},
        // A repeat count gives the key that often; a count of 0 is one key.
        KeyCase{"repeated_letter", ConsoleKeyEvent{true, 3, 'A', u'a', 0}, "aaa"},
        KeyCase{"repeated_f1", ConsoleKeyEvent{true, 2, virtual_key::kF1, 0, 0},
                Extended(0x3B) + Extended(0x3B)},
        KeyCase{"repeat_count_zero", ConsoleKeyEvent{true, 0, 'A', u'a', 0}, "a"}),
    [](const testing::TestParamInfo<KeyCase>& key_case) { return key_case.param.name; });

}  // namespace
}  // namespace board
