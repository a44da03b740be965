// SPDX-License-Identifier: MIT
#include "keys/keys.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "screen/cp437.h"

namespace board {

namespace {

constexpr char kEscape = '\x1b';
// A sequence still without its final byte after this many bytes is noise, not a key.
constexpr size_t kLongestSequence = 32;

// The extended keys, in the order of kScanCodes.
enum class Named {
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kHome,
  kUp,
  kPageUp,
  kLeft,
  kRight,
  kEnd,
  kDown,
  kPageDown,
  kInsert,
  kDelete,
};

// The PC scan codes of an extended key alone and with each modifier.
struct ScanCodes {
  uint8_t plain, shift, ctrl, alt;
};

constexpr std::array<ScanCodes, 22> kScanCodes = {{
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},
    {0x47, 0x47, 0x77, 0x97},  // Home
    {0x48, 0x48, 0x8D, 0x98},  // Up
    {0x49, 0x49, 0x84, 0x99},  // PgUp
    {0x4B, 0x4B, 0x73, 0x9B},  // Left
    {0x4D, 0x4D, 0x74, 0x9D},  // Right
    {0x4F, 0x4F, 0x75, 0x9F},  // End
    {0x50, 0x50, 0x91, 0xA0},  // Down
    {0x51, 0x51, 0x76, 0xA1},  // PgDn
    {0x52, 0x52, 0x92, 0xA2},  // Ins
    {0x53, 0x53, 0x93, 0xA3},  // Del
}};

// The Alt scan codes of the letters a-z.
constexpr std::array<uint8_t, 26> kAltLetters = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

struct Modifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
};

// The xterm modifier parameter: 1 + the sum of Shift 1, Alt 2, Ctrl 4 and Meta 8.
Modifiers FromParameter(int parameter) {
  const int bits = parameter > 1 ? parameter - 1 : 0;
  return {(bits & 1) != 0, (bits & (2 | 8)) != 0, (bits & 4) != 0};
}

std::string Extended(uint8_t scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

// What one sequence after ESC stands for.
struct Sequence {
  enum class Kind { kIncomplete, kNamed, kText };
  Kind kind = Kind::kIncomplete;
  size_t length = 0;  // bytes from the ESC on
  Named named = Named::kF1;
  Modifiers modifiers;
  std::string text;  // for kText; empty for a sequence with no key
};

Sequence NamedKey(size_t length, Named named, Modifiers modifiers = {}) {
  return {Sequence::Kind::kNamed, length, named, modifiers, {}};
}
Sequence Text(size_t length, std::string text) {
  return {Sequence::Kind::kText, length, Named::kF1, {}, std::move(text)};
}
Sequence Incomplete(size_t so_far) {
  // Past the longest sequence the bytes are taken as noise.
  if (so_far > kLongestSequence) return Text(so_far, {});
  return {};
}

Named Offset(Named first, int by) { return static_cast<Named>(static_cast<int>(first) + by); }

// The key a letter final byte names in CSI and SS3 sequences, if any.
std::optional<Named> LetterKey(char final) {
  switch (final) {
    case 'A':
      return Named::kUp;
    case 'B':
      return Named::kDown;
    case 'C':
      return Named::kRight;
    case 'D':
      return Named::kLeft;
    case 'H':
      return Named::kHome;
    case 'F':
      return Named::kEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return Offset(Named::kF1, final - 'P');
    default:
      return std::nullopt;
  }
}

// rxvt's arrows with a lower-case final: Shift after CSI, Ctrl after SS3.
std::optional<Named> RxvtArrow(char final) {
  if (final < 'a' || final > 'd') return std::nullopt;
  return LetterKey(static_cast<char>(final - 'a' + 'A'));
}

// The key of a VT220 "CSI number ~" sequence; `shifted` tells that the number is one of
// rxvt's shifted function keys.
std::optional<Named> TildeKey(int number, bool& shifted) {
  shifted = false;
  switch (number) {
    case 1:
    case 7:
      return Named::kHome;
    case 2:
      return Named::kInsert;
    case 3:
      return Named::kDelete;
    case 4:
    case 8:
      return Named::kEnd;
    case 5:
      return Named::kPageUp;
    case 6:
      return Named::kPageDown;
    case 23:
      return Named::kF11;
    case 24:
      return Named::kF12;
    default:
      break;
  }
  if (number >= 11 && number <= 15) return Offset(Named::kF1, number - 11);
  if (number >= 17 && number <= 21) return Offset(Named::kF6, number - 17);
  // rxvt's Shift-F3 to Shift-F10: the VT220's F13 to F20, with gaps at 27 and 30.
  static constexpr std::array<int, 8> kShifted = {25, 26, 28, 29, 31, 32, 33, 34};
  for (size_t i = 0; i < kShifted.size(); ++i) {
    if (kShifted[i] == number) {
      shifted = true;
      return Offset(Named::kF3, static_cast<int>(i));
    }
  }
  return std::nullopt;
}

// The numbers of a parameter string such as "1;5"; an empty field is 0.
std::vector<int> Parameters(std::string_view text) {
  std::vector<int> numbers(1, 0);
  for (char c : text) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9' && numbers.back() < 100000) {
      numbers.back() = numbers.back() * 10 + (c - '0');
    }
  }
  return numbers;
}

// ESC [ ...: `input` starts at the ESC.
Sequence ParseCsi(std::string_view input) {
  if (input.size() < 3) return Incomplete(input.size());
  if (input[2] == '[') {  // the Linux console's F1-F5
    if (input.size() < 4) return Incomplete(input.size());
    if (input[3] >= 'A' && input[3] <= 'E') return NamedKey(4, Offset(Named::kF1, input[3] - 'A'));
    return Text(4, {});
  }
  size_t i = 2;
  while (i < input.size() && input[i] >= 0x30 && input[i] <= 0x3F) ++i;
  const size_t parameters_end = i;
  // rxvt ends keys with '$', which ECMA-48 counts among the intermediate bytes.
  while (i < input.size() && input[i] >= 0x20 && input[i] <= 0x2F && input[i] != '$') ++i;
  if (i == input.size()) return Incomplete(input.size());
  const char final = input[i];
  const size_t length = i + 1;
  if ((final < 0x40 || final > 0x7E) && final != '$') {
    // A byte that cannot be in a sequence: what came before it is dropped, and it starts over.
    return Text(i, {});
  }
  const std::string_view parameter_text = input.substr(2, parameters_end - 2);
  const bool plain =
      parameters_end == i && parameter_text.find_first_of("<=>?:") == std::string_view::npos;
  if (!plain) return Text(length, {});
  const std::vector<int> parameters = Parameters(parameter_text);
  const Modifiers modifiers = parameters.size() >= 2 ? FromParameter(parameters[1]) : Modifiers{};

  if (std::optional<Named> key = LetterKey(final)) return NamedKey(length, *key, modifiers);
  if (std::optional<Named> key = RxvtArrow(final)) return NamedKey(length, *key, {true});
  if (final == 'Z') return Text(length, Extended(0x0F));  // Shift-Tab
  if (final == '~' || final == '$' || final == '^' || final == '@') {
    bool shifted = false;
    const std::optional<Named> key = TildeKey(parameters[0], shifted);
    if (!key) return Text(length, {});
    Modifiers with = final == '~' ? modifiers : Modifiers{};
    with.shift = with.shift || shifted || final == '$' || final == '@';
    with.ctrl = with.ctrl || final == '^' || final == '@';
    return NamedKey(length, *key, with);
  }
  return Text(length, {});
}

// The keypad's keys in application mode, SS3 'j' to 'y'.
constexpr std::string_view kApplicationKeypad = "*+,-./0123456789";

// ESC O ...: `input` starts at the ESC.
Sequence ParseSs3(std::string_view input) {
  size_t i = 2;
  while (i < input.size() && ((input[i] >= '0' && input[i] <= '9') || input[i] == ';')) ++i;
  if (i == input.size()) return Incomplete(input.size());
  const char final = input[i];
  if (final < 0x40 || final > 0x7E) return Text(0, {});  // not a sequence after all
  const size_t length = i + 1;
  // Older terminals put the modifier alone between O and the final byte (ESC O 5 P).
  const std::vector<int> parameters = Parameters(input.substr(2, i - 2));
  const Modifiers modifiers = FromParameter(parameters.back());
  if (std::optional<Named> key = LetterKey(final)) return NamedKey(length, *key, modifiers);
  if (std::optional<Named> key = RxvtArrow(final)) {
    Modifiers ctrl;
    ctrl.ctrl = true;
    return NamedKey(length, *key, ctrl);
  }
  if (final == 'M') return Text(length, "\r");
  if (final == 'X') return Text(length, "=");
  if (final >= 'j' && final <= 'y') {
    return Text(length, std::string(1, kApplicationKeypad[static_cast<size_t>(final - 'j')]));
  }
  return Text(length, {});
}

// A sequence from ESC on, without the wait rules.
Sequence ParseEscape(std::string_view input) {
  if (input.size() < 2) return Incomplete(input.size());
  if (input[1] == '[') return ParseCsi(input);
  if (input[1] == 'O') return ParseSs3(input);
  return Text(0, {});
}

// ESC and one byte as Alt with a letter, a digit, '-' or '='; nothing for other bytes.
std::optional<std::string> AltCharacter(char c) {
  if (c >= 'a' && c <= 'z') return Extended(kAltLetters[static_cast<size_t>(c - 'a')]);
  if (c >= 'A' && c <= 'Z') return Extended(kAltLetters[static_cast<size_t>(c - 'A')]);
  if (c >= '1' && c <= '9') return Extended(static_cast<uint8_t>(0x78 + (c - '1')));
  if (c == '0') return Extended(0x81);
  if (c == '-') return Extended(0x82);
  if (c == '=') return Extended(0x83);
  return std::nullopt;
}

std::string KeyText(const Sequence& sequence, bool alt) {
  if (sequence.kind != Sequence::Kind::kNamed) return sequence.text;
  const ScanCodes& codes = kScanCodes[static_cast<size_t>(sequence.named)];
  const Modifiers& m = sequence.modifiers;
  return Extended(alt || m.alt ? codes.alt
                  : m.ctrl     ? codes.ctrl
                  : m.shift    ? codes.shift
                               : codes.plain);
}

DecodedKey DecodeEscape(std::string_view input, InputWait wait) {
  DecodedKey escape_key{1, std::string(1, kEscape)};
  if (input.size() == 1) return wait == InputWait::kWaitPassed ? escape_key : DecodedKey{};
  // ESC before a whole key sequence is Alt with that key (rxvt's Alt+arrows).
  if (input[1] == kEscape) {
    const Sequence inner = ParseEscape(input.substr(1));
    if (inner.kind == Sequence::Kind::kNamed) return {inner.length + 1, KeyText(inner, true)};
    if (inner.kind == Sequence::Kind::kIncomplete && inner.length == 0 &&
        wait == InputWait::kMoreMayFollow) {
      return {};
    }
    return escape_key;
  }
  const Sequence sequence = ParseEscape(input);
  switch (sequence.kind) {
    case Sequence::Kind::kNamed:
      return {sequence.length, KeyText(sequence, false)};
    case Sequence::Kind::kText:
      if (sequence.length > 0) return {sequence.length, sequence.text};
      break;
    case Sequence::Kind::kIncomplete:
      if (wait == InputWait::kMoreMayFollow) return {};
      break;
  }
  // Not a sequence (or one cut short for good): Alt with the next byte, else the Esc key.
  if (std::optional<std::string> alt = AltCharacter(input[1])) return {2, *alt};
  return escape_key;
}

// Code page 437 for the UTF-8 character at the start of `input`.
DecodedKey DecodeUtf8(std::string_view input, InputWait wait) {
  const auto lead = static_cast<uint8_t>(input[0]);
  DecodedKey as_is{1, std::string(1, input[0])};
  size_t length = 0;
  char32_t code_point = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07u;
  } else {
    return as_is;
  }
  for (size_t i = 1; i < length; ++i) {
    if (i == input.size()) return wait == InputWait::kMoreMayFollow ? DecodedKey{} : as_is;
    const auto next = static_cast<uint8_t>(input[i]);
    if ((next & 0xC0) != 0x80) return as_is;
    code_point = (code_point << 6) | (next & 0x3Fu);
  }
  constexpr std::array<char32_t, 5> kSmallest = {0, 0, 0x80, 0x800, 0x10000};
  if (code_point < kSmallest[length] || code_point > 0x10FFFF ||
      (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    return as_is;
  }
  const std::optional<uint8_t> byte = Cp437FromCodePoint(code_point);
  if (!byte) return {length, {}};
  return {length, std::string(1, static_cast<char>(*byte))};
}

}  // namespace

DecodedKey DecodeKey(std::string_view input, InputWait wait) {
  if (input.empty()) return {};
  const auto first = static_cast<uint8_t>(input[0]);
  if (first == 0x1B) return DecodeEscape(input, wait);
  if (first == 0x7F) return {1, "\x08"};
  if (first == 0x00) return {1, Extended(0x03)};
  if (first < 0x80) return {1, std::string(1, input[0])};
  return DecodeUtf8(input, wait);
}

}  // namespace board
