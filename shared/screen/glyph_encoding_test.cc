// SPDX-License-Identifier: MIT
#include "screen/glyph_encoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "screen/cp437.h"

namespace board {
namespace {

// ISO 8859-1: the first 256 code points, one byte each.
std::optional<std::string> Latin1(char32_t code_point) {
  // The code point is itself the byte in this set, so U+00E9 becomes E9h; box lines such as U+2500
  // lie above the limit and give nothing.
  if (code_point > 0xFF) return std::nullopt;
  return std::string(1, static_cast<char>(code_point));
}

std::optional<std::string> Ascii(char32_t code_point) {
  if (code_point > 0x7F) return std::nullopt;
  return std::string(1, static_cast<char>(code_point));
}

TEST(GlyphEncodingTest, Utf8IsEveryGlyphsOwnEncoding) {
  for (int byte = 0; byte < 256; ++byte) {
    const auto b = static_cast<uint8_t>(byte);
    EXPECT_EQ(GlyphEncoding::Utf8().Of(b), Cp437Glyph(b)) << byte;
  }
}

TEST(GlyphEncodingTest, ACharacterSetKeepsWhatItHasAndStandsInForTheRest) {
  // The encoder is called only while the object is built, once for each of the 256 bytes; Of then
  // just reads the stored glyphs.
  const GlyphEncoding latin1(Latin1);
  const GlyphEncoding ascii(Ascii);
  // Each row gives a byte and what the two sets should show. 14h tells them apart: Latin-1 has the
  // pilcrow at B6h, while ASCII falls back to P. Where both columns agree on a box line or block,
  // neither set has the glyph.
  const struct {
    uint8_t byte;
    std::string latin1;
    std::string ascii;
  } cases[] = {
      {'A', "A", "A"},     {0x00, " ", " "}, {0x82, "\xE9", "e"},  // é
      {0xE1, "\xDF", "s"},                                         // ß
      {0xF8, "\xB0", "o"},                                         // °
      {0xFF, "\xA0", " "},                                         // no-break space
      {0xC4, "-", "-"},                                            // ─
      {0xCD, "-", "-"},                                            // ═
      {0xB3, "|", "|"},                                            // │
      {0xBA, "|", "|"},                                            // ║
      {0xC9, "+", "+"},                                            // ╔
      {0xC5, "+", "+"},                                            // ┼
      {0xF0, "=", "="},                                            // ≡
      {0xDB, "#", "#"},                                            // █
      {0x01, "o", "o"},                                            // ☺
      {0x14, "\xB6", "P"},                                         // ¶
      {0x7F, "^", "^"},                                            // ⌂
  };
  for (const auto& c : cases) {
    EXPECT_EQ(latin1.Of(c.byte), c.latin1) << int{c.byte};
    EXPECT_EQ(ascii.Of(c.byte), c.ascii) << int{c.byte};
  }
}

TEST(GlyphEncodingTest, NoGlyphGoesOutAsAControlCode) {
  // A set that would give control codes for everything it has.
  const GlyphEncoding controls([](char32_t) -> std::optional<std::string> { return "\x1b"; });
  for (int byte = 0; byte < 256; ++byte) {
    const auto b = static_cast<uint8_t>(byte);
    const char stand_in = AsciiStandIn(b);
    EXPECT_TRUE(stand_in >= 0x20 && stand_in < 0x7F) << byte;
    EXPECT_EQ(controls.Of(b), std::string(1, stand_in)) << byte;
  }
}

}  // namespace
}  // namespace board
