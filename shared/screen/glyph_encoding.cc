// SPDX-License-Identifier: MIT
#include "screen/glyph_encoding.h"

#include <algorithm>

#include "screen/cp437.h"

namespace board {

namespace {

// The stand-ins of 00h-1Fh and of 80h-FFh; 20h-7Eh are ASCII already, 7Fh (the house) is ^.
constexpr std::string_view kLowStandIns = " oo*****#o#oodd*><|!PS-|^v><L-^v";
constexpr std::string_view kHighStandIns =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--?"
    "?!<>"
    "###|++++++|+++++"
    "++++-++++++++-++"
    "+++++++++++#####"
    "asGpSsutFOOd8fen"
    "=+><||/~o..vn2# ";
// AsciiStandIn indexes these strings by byte, so a character lost or added stops the build instead
// of shifting or overrunning the table.
static_assert(kLowStandIns.size() == 32 && kHighStandIns.size() == 128);

// Whether bytes would act on the terminal rather than show a character.
bool IsControl(std::string_view bytes) {
  // The cast matters where char is signed: E9h would be negative there and pass for a control
  // code.
  return bytes.size() == 1 && (static_cast<uint8_t>(bytes[0]) < 0x20 || bytes[0] == 0x7F);
}

}  // namespace

char AsciiStandIn(uint8_t byte) {
  if (byte < 0x20) return kLowStandIns[byte];
  if (byte < 0x7F) return static_cast<char>(byte);
  if (byte == 0x7F) return '^';
  // E1h is index 0x61, the second character of the seventh row, an s.
  return kHighStandIns[byte - 0x80u];
}

const GlyphEncoding& GlyphEncoding::Utf8() {
  // Built on the first call and kept until the program ends, so the reference handed out stays
  // good.
  static const GlyphEncoding utf8([](char32_t code_point) -> std::optional<std::string> {
    const std::optional<uint8_t> byte = Cp437FromCodePoint(code_point);
    if (!byte) return std::nullopt;
    return std::string(Cp437Glyph(*byte));
  });
  return utf8;
}

GlyphEncoding::GlyphEncoding(const Encoder& encode) {
  for (size_t byte = 0; byte < glyphs_.size(); ++byte) {
    const auto cp437 = static_cast<uint8_t>(byte);
    std::optional<std::string> bytes = encode(Cp437CodePoint(cp437));
    // The test for nothing must come first, as the others dereference the result; the size test
    // keeps the copy below inside the eight-byte glyph.
    if (!bytes || bytes->empty() || bytes->size() > Glyph{}.bytes.size() || IsControl(*bytes)) {
      bytes = std::string(1, AsciiStandIn(cp437));
    }
    Glyph& glyph = glyphs_[byte];
    std::copy(bytes->begin(), bytes->end(), glyph.bytes.begin());
    glyph.length = bytes->size();
  }
}

}  // namespace board
