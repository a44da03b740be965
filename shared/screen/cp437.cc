// SPDX-License-Identifier: MIT
#include "screen/cp437.h"

#include <algorithm>
#include <array>

namespace board {

namespace {

// Our own table: the C library's converters map 01h-1Fh and 7Fh to control codes.
constexpr std::array<char32_t, 256> kCodePoints = [] {
  std::array<char32_t, 256> table{};
  constexpr char32_t kLow[32] = {0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  //
                                 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  //
                                 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  //
                                 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
  constexpr char32_t kHigh[128] = {
      0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  //
      0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
      0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  //
      0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
      0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  //
      0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
      0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  //
      0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
      0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  //
      0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
      0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  //
      0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
      0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  //
      0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
      0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  //
      0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
  // The four writes below cover 00h-1Fh, 20h-7Eh, 7Fh and 80h-FFh without a gap or overlap, so no
  // entry keeps the zero it started with.
  for (size_t i = 0; i < 32; ++i) table[i] = kLow[i];
  for (size_t i = 0x20; i < 0x7F; ++i) table[i] = static_cast<char32_t>(i);
  table[0x7F] = 0x2302;
  // kHigh counts from 80h: byte E1h is kHigh[0x61], which holds U+00DF.
  for (size_t i = 0; i < 128; ++i) table[0x80 + i] = kHigh[i];
  return table;
}();

// Each glyph's UTF-8 bytes, built at compile time: at most three bytes, as every code point
// above lies in the Basic Multilingual Plane.
struct Utf8Glyph {
  // The length says how many of these bytes count; the rest stay zero.
  std::array<char, 4> bytes{};
  size_t length = 0;
};

// Has no four-byte form and no check for surrogates, so a code point added to the table must be
// below U+10000 and a real character.
constexpr Utf8Glyph EncodeUtf8(char32_t c) {
  Utf8Glyph glyph;
  if (c < 0x80) {
    glyph.bytes[0] = static_cast<char>(c);
    glyph.length = 1;
  } else if (c < 0x800) {
    // Five bits go in the lead byte and six in the next: U+00E9 gives C3h (0xC0 | 3) and A9h (0x80
    // | 0x29).
    glyph.bytes[0] = static_cast<char>(0xC0 | (c >> 6));
    glyph.bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
    glyph.length = 2;
  } else {
    // Four bits, then six, then six: U+2551 gives E2h, 95h and 91h.
    glyph.bytes[0] = static_cast<char>(0xE0 | (c >> 12));
    glyph.bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    glyph.bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
    glyph.length = 3;
  }
  return glyph;
}

constexpr std::array<Utf8Glyph, 256> kGlyphs = [] {
  std::array<Utf8Glyph, 256> table{};
  for (size_t i = 0; i < 256; ++i) table[i] = EncodeUtf8(kCodePoints[i]);
  return table;
}();

}  // namespace

char32_t Cp437CodePoint(uint8_t byte) { return kCodePoints[byte]; }

std::string_view Cp437Glyph(uint8_t byte) {
  const Utf8Glyph& glyph = kGlyphs[byte];
  // The view points into the static table, so it stays valid for the whole run and callers need
  // not copy it.
  return {glyph.bytes.data(), glyph.length};
}

std::optional<uint8_t> Cp437FromCodePoint(char32_t code_point) {
  // U+0020 stands in the table at both 00h and 20h, and the search below would stop at 00h.
  if (code_point == U' ') return uint8_t{0x20};
  // A linear search over at most 256 entries; apart from the blank each code point occurs once, so
  // the first match is the only one.
  const auto* found = std::find(kCodePoints.begin(), kCodePoints.end(), code_point);
  if (found == kCodePoints.end()) return std::nullopt;
  // The offset is at most 255 here, so the cast loses nothing.
  return static_cast<uint8_t>(found - kCodePoints.begin());
}

}  // namespace board
