// SPDX-License-Identifier: MIT
#include "keys/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace board {
namespace {

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (!out.empty()) out += ' ';
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
  }
  return out;
}

// 00h and a scan code.
std::string Scan(int code) { return std::string{'\0', static_cast<char>(code)}; }

struct KeyCase {
  std::string input;  // one whole key as a terminal sends it
  std::string key;    // what DOS gives for it
};

// Every case is one key: decoded whole as soon as it is complete.
const std::vector<KeyCase>& CompleteKeys() {
  static const std::vector<KeyCase> cases = {
      // Plain characters and the control keys.
      {"a", "a"},
      {"Z", "Z"},
      {" ", " "},
      {"\r", "\r"},
      {"\t", "\t"},
      {"\x03", "\x03"},  // Ctrl-C is a key
      {"\x7f", "\x08"},  // Backspace
      {"\x08", "\x08"},
      {std::string(1, '\0'), Scan(0x03)},  // Ctrl-2
      // F1-F4: xterm and tmux (SS3), the Linux console, rxvt and VT220 (CSI n ~).
      {"\x1bOP", Scan(0x3B)},
      {"\x1bOQ", Scan(0x3C)},
      {"\x1bOR", Scan(0x3D)},
      {"\x1bOS", Scan(0x3E)},
      {"\x1b[[A", Scan(0x3B)},
      {"\x1b[[E", Scan(0x3F)},
      {"\x1b[11~", Scan(0x3B)},
      {"\x1b[14~", Scan(0x3E)},
      {"\x1b[15~", Scan(0x3F)},
      {"\x1b[17~", Scan(0x40)},
      {"\x1b[21~", Scan(0x44)},
      {"\x1b[23~", Scan(0x85)},
      {"\x1b[24~", Scan(0x86)},
      // xterm's modifier parameter: Shift 2, Alt 3, Ctrl 5; Alt wins over Ctrl over Shift.
      {"\x1b[1;2P", Scan(0x54)},
      {"\x1b[1;5P", Scan(0x5E)},
      {"\x1b[1;3P", Scan(0x68)},
      {"\x1b[1;7P", Scan(0x68)},  // Ctrl+Alt
      {"\x1b[1;6P", Scan(0x5E)},  // Ctrl+Shift
      {"\x1b[1;9P", Scan(0x68)},  // Meta counts as Alt
      {"\x1bO2P", Scan(0x54)},    // the older form, modifier after O
      {"\x1bO1;5S", Scan(0x61)},
      {"\x1b[15;2~", Scan(0x58)},
      {"\x1b[21;5~", Scan(0x67)},
      {"\x1b[21;3~", Scan(0x71)},
      {"\x1b[23;2~", Scan(0x87)},
      {"\x1b[23;5~", Scan(0x89)},
      {"\x1b[24;3~", Scan(0x8C)},
      // rxvt: Shift-F3..F10 as 25~..34~, and the $ (Shift), ^ (Ctrl), @ (Ctrl+Shift) ends.
      {"\x1b[25~", Scan(0x56)},
      {"\x1b[29~", Scan(0x59)},
      {"\x1b[34~", Scan(0x5D)},
      {"\x1b[11^", Scan(0x5E)},
      {"\x1b[24$", Scan(0x88)},
      {"\x1b[23^", Scan(0x89)},
      {"\x1b[25^", Scan(0x60)},
      {"\x1b[13@", Scan(0x60)},
      // The cursor keys in normal and application mode, VT220 and rxvt Home and End.
      {"\x1b[A", Scan(0x48)},
      {"\x1b[B", Scan(0x50)},
      {"\x1b[C", Scan(0x4D)},
      {"\x1b[D", Scan(0x4B)},
      {"\x1bOA", Scan(0x48)},
      {"\x1bOD", Scan(0x4B)},
      {"\x1b[H", Scan(0x47)},
      {"\x1b[F", Scan(0x4F)},
      {"\x1bOH", Scan(0x47)},
      {"\x1bOF", Scan(0x4F)},
      {"\x1b[1~", Scan(0x47)},
      {"\x1b[4~", Scan(0x4F)},
      {"\x1b[7~", Scan(0x47)},
      {"\x1b[8~", Scan(0x4F)},
      {"\x1b[2~", Scan(0x52)},
      {"\x1b[3~", Scan(0x53)},
      {"\x1b[5~", Scan(0x49)},
      {"\x1b[6~", Scan(0x51)},
      // With modifiers.
      {"\x1b[1;5A", Scan(0x8D)},
      {"\x1b[1;5B", Scan(0x91)},
      {"\x1b[1;5C", Scan(0x74)},
      {"\x1b[1;5D", Scan(0x73)},
      {"\x1b[1;3A", Scan(0x98)},
      {"\x1b[1;2A", Scan(0x48)},  // Shift leaves the cursor keys as they are
      {"\x1b[1;5H", Scan(0x77)},
      {"\x1b[1;3F", Scan(0x9F)},
      {"\x1b[5;5~", Scan(0x84)},
      {"\x1b[6;5~", Scan(0x76)},
      {"\x1b[2;5~", Scan(0x92)},
      {"\x1b[3;5~", Scan(0x93)},
      {"\x1b[3;3~", Scan(0xA3)},
      {"\x1b[6;3~", Scan(0xA1)},
      {"\x1bOa", Scan(0x8D)},       // rxvt Ctrl-Up
      {"\x1bOd", Scan(0x73)},       // rxvt Ctrl-Left
      {"\x1b[c", Scan(0x4D)},       // rxvt Shift-Right
      {"\x1b[5^", Scan(0x84)},      // rxvt Ctrl-PgUp
      {"\x1b[2$", Scan(0x52)},      // rxvt Shift-Ins
      {"\x1b[7^", Scan(0x77)},      // rxvt Ctrl-Home
      {"\x1b\x1b[A", Scan(0x98)},   // rxvt Alt-Up
      {"\x1b\x1bOP", Scan(0x68)},   // Alt-F1 as ESC and F1
      {"\x1b\x1b[6~", Scan(0xA1)},  // Alt-PgDn
      {"\x1b[Z", Scan(0x0F)},       // Shift-Tab
      // Alt with a letter or digit as ESC and the character.
      {"\x1b"
       "a",
       Scan(0x1E)},
      {"\x1bQ", Scan(0x10)},
      {"\x1bz", Scan(0x2C)},
      {"\x1bm", Scan(0x32)},
      {"\x1b"
       "1",
       Scan(0x78)},
      {"\x1b"
       "0",
       Scan(0x81)},
      // The application keypad.
      {"\x1bOM", "\r"},
      {"\x1bOp", "0"},
      {"\x1bOy", "9"},
      {"\x1bOk", "+"},
      // UTF-8 text as its code page 437 byte.
      {"\xc3\xa9", "\x82"},      // é
      {"\xc2\xa3", "\x9c"},      // £
      {"\xe2\x96\x91", "\xb0"},  // ░
      {"\xe2\x95\x94", "\xc9"},  // ╔
  };
  return cases;
}

TEST(KeysTest, DecodesEachKeyToItsDosText) {
  for (const KeyCase& c : CompleteKeys()) {
    SCOPED_TRACE(Hex(c.input));
    const DecodedKey decoded = DecodeKey(c.input, InputWait::kMoreMayFollow);
    EXPECT_EQ(decoded.consumed, c.input.size());
    EXPECT_EQ(Hex(decoded.key), Hex(c.key));
    // The same once the wait passed, and with the next key right behind.
    EXPECT_EQ(DecodeKey(c.input, InputWait::kWaitPassed), decoded);
    EXPECT_EQ(DecodeKey(c.input + "x", InputWait::kMoreMayFollow), decoded);
  }
}

TEST(KeysTest, ACutShortSequenceWaitsAndThenNeverSticks) {
  for (const KeyCase& c : CompleteKeys()) {
    for (size_t length = 1; length < c.input.size(); ++length) {
      const std::string prefix = c.input.substr(0, length);
      SCOPED_TRACE(Hex(prefix));
      EXPECT_EQ(DecodeKey(prefix, InputWait::kMoreMayFollow), DecodedKey{});
      // Once the wait passed, something is taken, so that decoding goes on.
      EXPECT_GT(DecodeKey(prefix, InputWait::kWaitPassed).consumed, 0u);
    }
  }
}

TEST(KeysTest, EscapeAloneAndEscapeBeforeOtherBytes) {
  struct Case {
    std::string input;
    InputWait wait;
    DecodedKey decoded;
  };
  const std::vector<Case> cases = {
      {"\x1b", InputWait::kMoreMayFollow, {}},
      {"\x1b", InputWait::kWaitPassed, {1, "\x1b"}},
      {"\x1b\x1b", InputWait::kWaitPassed, {1, "\x1b"}},  // Esc twice
      {"\x1b\x1b"
       "a",
       InputWait::kMoreMayFollow,
       {1, "\x1b"}},
      {"\x1bO", InputWait::kWaitPassed, {2, Scan(0x18)}},  // Alt-O
      {"\x1b[", InputWait::kWaitPassed, {1, "\x1b"}},      // Esc, then '['
      {"\x1b[1;5", InputWait::kWaitPassed, {1, "\x1b"}},
      {"\x1b\r", InputWait::kMoreMayFollow, {1, "\x1b"}},  // Esc, then Enter
      {"\x1b.", InputWait::kMoreMayFollow, {1, "\x1b"}},
      {"\x1bO\x01", InputWait::kMoreMayFollow, {2, Scan(0x18)}},
      // A byte that cannot be in a sequence drops the sequence and starts over.
      {"\x1b[1;\x1b[A", InputWait::kMoreMayFollow, {4, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(c.input));
    const DecodedKey decoded = DecodeKey(c.input, c.wait);
    EXPECT_EQ(decoded.consumed, c.decoded.consumed);
    EXPECT_EQ(Hex(decoded.key), Hex(c.decoded.key));
  }
}

TEST(KeysTest, SequencesWithoutADosKeyAreTakenWhole) {
  for (const std::string input : {
           "\x1b[200~",  // bracketed paste marks
           "\x1b[201~",
           "\x1b[I",  // focus in and out
           "\x1b[O",
           "\x1b[99~",    // no such key
           "\x1b[?1;2c",  // a terminal's reply
           "\x1b[>1;5A",  // private parameters
           "\x1b[1;5u",   // CSI u
           "\x1b[[Z", "\x1bOz",
           "\xe2\x82\xac",  // € has no code page 437 byte
       }) {
    SCOPED_TRACE(Hex(input));
    EXPECT_EQ(DecodeKey(input, InputWait::kMoreMayFollow), (DecodedKey{input.size(), ""}));
  }
}

TEST(KeysTest, NoiseWithoutAnEndIsTakenAfterALimit) {
  const std::string endless = "\x1b[" + std::string(40, '1');
  const DecodedKey decoded = DecodeKey(endless, InputWait::kMoreMayFollow);
  EXPECT_EQ(decoded, (DecodedKey{endless.size(), ""}));
}

TEST(KeysTest, BytesThatAreNotUtf8PassAsTheyAre) {
  struct Case {
    std::string input;
    InputWait wait;
    DecodedKey decoded;
  };
  const std::vector<Case> cases = {
      {"\x82", InputWait::kMoreMayFollow, {1, "\x82"}},  // a lone continuation byte
      {"\xff", InputWait::kMoreMayFollow, {1, "\xff"}},
      {"\xc3"
       "a",
       InputWait::kMoreMayFollow,
       {1, "\xc3"}},                            // broken sequence
      {"\xc3", InputWait::kMoreMayFollow, {}},  // may still be completed
      {"\xc3", InputWait::kWaitPassed, {1, "\xc3"}},
      {"\xe0\x80\xa0", InputWait::kMoreMayFollow, {1, "\xe0"}},  // overlong
      {"\xed\xa0\x80", InputWait::kMoreMayFollow, {1, "\xed"}},  // a surrogate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(c.input));
    const DecodedKey decoded = DecodeKey(c.input, c.wait);
    EXPECT_EQ(decoded.consumed, c.decoded.consumed);
    EXPECT_EQ(Hex(decoded.key), Hex(c.decoded.key));
  }
}

TEST(KeysTest, AStreamDecodesKeyAfterKey) {
  std::string input = "a\x1bOP\x1b[1;5A\x7f\x1b[200~x\x1b[201~\xc3\xa9\r\x1b";
  std::vector<std::string> keys;
  while (!input.empty()) {
    const DecodedKey decoded = DecodeKey(input, InputWait::kWaitPassed);
    ASSERT_GT(decoded.consumed, 0u);
    if (!decoded.key.empty()) keys.push_back(Hex(decoded.key));
    input.erase(0, decoded.consumed);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"61", "00 3B", "00 8D", "08", "78", "82", "0D", "1B"}));
}

TEST(KeysTest, NothingToDecode) { EXPECT_EQ(DecodeKey("", InputWait::kWaitPassed), DecodedKey{}); }

}  // namespace
}  // namespace board
