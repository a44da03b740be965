// SPDX-License-Identifier: MIT
#include "screen/cp437.h"

#include <iconv.h>

#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace board {
namespace {

// Decodes exactly one well-formed UTF-8 sequence (shortest form, no surrogates), or nothing.
std::optional<char32_t> DecodeSingleUtf8(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // Taken as unsigned, since a plain char may be negative and its sign bits would upset the masks
  // and shifts.
  const auto lead = static_cast<uint8_t>(text[0]);
  struct Form {
    uint8_t mask, pattern;
    size_t length;
    char32_t minimum;
  };
  // Mask, pattern, length and smallest value of each lead byte form. A lead of E2h masked with F0h
  // gives E0h, so it opens three bytes that must decode to at least 0x800.
  constexpr Form kForms[] = {
      {0x80, 0x00, 1, 0}, {0xE0, 0xC0, 2, 0x80}, {0xF0, 0xE0, 3, 0x800}, {0xF8, 0xF0, 4, 0x10000}};
  const Form* form = nullptr;
  for (const Form& candidate : kForms) {
    // The patterns exclude each other, so at most one form matches; a continuation byte (80h-BFh)
    // or anything from F8h up matches none.
    if ((lead & candidate.mask) == candidate.pattern) form = &candidate;
  }
  if (form == nullptr) return std::nullopt;
  const size_t length = form->length;
  const char32_t minimum = form->minimum;
  // The bits outside the mask are the lead's share of the value: E2h leaves 2, then 95h makes it
  // 0x95 and 91h makes it 0x2551.
  char32_t value = lead & static_cast<uint8_t>(~form->mask);
  // An exact match turns away both a cut sequence and trailing bytes, and keeps the loop below
  // inside the text.
  if (text.size() != length) return std::nullopt;
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(text[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (next & 0x3Fu);
  }
  // The minimum catches overlong forms: C1h 81h decodes to 0x41, which is below 0x80 and should
  // have taken one byte.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return std::nullopt;
  }
  return value;
}

TEST(Cp437Test, SampleGlyphsAcrossTheRanges) {
  struct Case {
    uint8_t byte;
    std::string_view utf8;
  };
  // The last case is written as an escape because a no-break space would look like a plain one in
  // the source.
  const Case cases[] = {
      {0x00, " "}, {0x01, "☺"}, {0x02, "☻"},      {0x03, "♥"}, {0x07, "•"}, {0x08, "◘"},
      {0x0A, "◙"}, {0x0D, "♪"}, {0x0F, "☼"},      {0x10, "►"}, {0x13, "‼"}, {0x14, "¶"},
      {0x15, "§"}, {0x1A, "→"}, {0x1B, "←"},      {0x1C, "∟"}, {0x1F, "▼"}, {0x20, " "},
      {0x41, "A"}, {0x7E, "~"}, {0x7F, "⌂"},      {0x80, "Ç"}, {0x9E, "₧"}, {0x9F, "ƒ"},
      {0xA9, "⌐"}, {0xB0, "░"}, {0xB3, "│"},      {0xC4, "─"}, {0xC9, "╔"}, {0xCD, "═"},
      {0xDB, "█"}, {0xE0, "α"}, {0xE1, "ß"},      {0xE6, "µ"}, {0xF0, "≡"}, {0xF9, "∙"},
      {0xFA, "·"}, {0xFE, "■"}, {0xFF, "\u00A0"},
  };
  for (const Case& c : cases) {
    // The int keeps the byte from being printed as a character.
    EXPECT_EQ(Cp437Glyph(c.byte), c.utf8) << "byte " << int{c.byte};
  }
}

TEST(Cp437Test, EveryEntryIsOneValidUtf8CodePointAndRoundTrips) {
  std::set<char32_t> seen;
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    const std::optional<char32_t> decoded = DecodeSingleUtf8(Cp437Glyph(byte));
    // An assertion, not an expectation, since the next lines dereference the value.
    ASSERT_TRUE(decoded.has_value()) << "byte " << b;
    EXPECT_EQ(*decoded, Cp437CodePoint(byte)) << "byte " << b;
    // No glyph is a control code: that is what the C library's converters get wrong.
    EXPECT_GE(*decoded, U' ') << "byte " << b;
    EXPECT_NE(*decoded, U'\x7F') << "byte " << b;
    // 00h shares U+0020 with 20h, so it would count as a duplicate and come back as 20h.
    if (b != 0) {
      EXPECT_TRUE(seen.insert(*decoded).second) << "duplicate glyph for byte " << b;
      EXPECT_EQ(Cp437FromCodePoint(*decoded), byte) << "byte " << b;
    }
  }
  EXPECT_EQ(Cp437FromCodePoint(U' '), uint8_t{0x20});
  EXPECT_EQ(Cp437FromCodePoint(U'€'), std::nullopt);
  EXPECT_EQ(Cp437FromCodePoint(U'\n'), std::nullopt);
}

// The printable ASCII and the upper half agree with the C library's own code page 437.
TEST(Cp437Test, AgreesWithTheSystemConverterOutsideTheGraphicSet) {
  // The target set comes first, then the source.
  iconv_t converter = iconv_open("UTF-8", "IBM437");
  // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv_open's failure value is (iconv_t)-1
  if (converter == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no IBM437 converter";
  for (int b = 0x20; b < 0x100; ++b) {
    if (b == 0x7F) continue;
    char in = static_cast<char>(b);
    char out[8] = {};
    char* in_pointer = &in;
    char* out_pointer = out;
    size_t in_left = 1;
    // iconv advances the pointers and counts the room down, so the bytes written are the buffer
    // size less what is left.
    size_t out_left = sizeof out;
    ASSERT_NE(iconv(converter, &in_pointer, &in_left, &out_pointer, &out_left),
              static_cast<size_t>(-1))
        << "byte " << b;
    EXPECT_EQ(Cp437Glyph(static_cast<uint8_t>(b)), std::string_view(out, sizeof out - out_left))
        << "byte " << b;
  }
  iconv_close(converter);
}

TEST(Cp437Test, GlyphsOfABytesRunMakeItsUtf8) {
  std::string out = "x";
  // The length is given because the text ends in a 00h byte, which a view made from the bare
  // literal would stop at; that byte must come out as a blank.
  for (const char c : std::string_view("\x01Hi\xCD\x00", 5)) {
    out += Cp437Glyph(static_cast<uint8_t>(c));
  }
  EXPECT_EQ(out, "x☺Hi═ ");
}

}  // namespace
}  // namespace board
