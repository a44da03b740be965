// SPDX-License-Identifier: MIT
#include "windows_text.h"

#include <gtest/gtest.h>

#include <string>

namespace board {
namespace {

TEST(WindowsTextTest, NamesComeBackFromTheLayerAsTheyWereGiven) {
  struct Case {
    const char* name;
    std::wstring wide;
    std::string bytes;
  };
  const Case cases[] = {
      {"ASCII", L"C:\\BBS\\GEN\\DIR15", "C:\\BBS\\GEN\\DIR15"},
      {"outside code page 437", L"\u00D8re", "\xC3\x98re"},
      {"a euro sign", L"\u20ACuro",
       "\xE2\x82\xAC"
       "uro"},
      {"two ideographs", L"\u65E5\u672C", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"a surrogate pair", std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}, "\xF0\x9F\x98\x80"},
      {"an unpaired surrogate", std::wstring{wchar_t(0xD800), L'x'}, "\xED\xA0\x80x"},
  };
  // Both directions are checked apart, so that two errors cancelling out in a round trip would
  // still show.
  for (const Case& c : cases) {
    EXPECT_EQ(BytesFromWide(c.wide), c.bytes) << c.name;
    EXPECT_EQ(WideFromBytes(c.bytes), c.wide) << c.name;
  }
}

// Bytes no UTF-8 sequence begins with are the board's code page: a name built of them reaches
// the same file as before.
TEST(WindowsTextTest, BytesOfNoSequenceAreReadAsCodePage437) {
  // The literal is split because A is a hex digit and would otherwise be read as part of the
  // escape.
  EXPECT_EQ(WideFromBytes("\x80"
                          "A.ZIP"),
            L"\u00C7A.ZIP");
  // A lead byte with nothing after it falls back to its own glyph.
  EXPECT_EQ(WideFromBytes("\xC3"), L"\u251C");
  // A sequence cut short is not dropped or merged: E2 and 82 each become a character.
  EXPECT_EQ(WideFromBytes("\xE2\x82"), L"\u0393\u00E9");
}

TEST(WindowsTextTest, TheScreenShowsAStandInForWhatCodePage437Lacks) {
  // The two bytes of the missing letter give one question mark, not two.
  EXPECT_EQ(Cp437FromBytes("C:\\BBS\\\xC3\x98re\\DIR15"), "C:\\BBS\\?re\\DIR15");
  EXPECT_EQ(Cp437FromBytes("\xC3\x87"
                           "a\xC3\xA9"),
            "\x80"
            "a\x82");
  EXPECT_EQ(Cp437FromBytes("\xE6\x97\xA5\xE6\x9C\xAC"), "??");
  // Unlike the UTF-8 letters above, this 0x80 is a stray byte, and it comes through unchanged.
  EXPECT_EQ(Cp437FromBytes("\x80"
                           "A.ZIP"),
            "\x80"
            "A.ZIP");
}

}  // namespace
}  // namespace board
