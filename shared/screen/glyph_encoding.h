// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace board {

// The ASCII character that shows a code page 437 glyph where a character set lacks it: box
// lines as + - |, shades and blocks as #, ≡ as =, accented letters without their accent.
[[nodiscard]] char AsciiStandIn(uint8_t byte);

// The bytes that show each code page 437 glyph on a terminal or in a log: UTF-8, or the
// host's character set with ASCII stand-ins for the glyphs it lacks.
class GlyphEncoding {
 public:
  // Gives the bytes of a code point in a character set, or nothing when the set lacks it.
  using Encoder = std::function<std::optional<std::string>(char32_t)>;

  // UTF-8, which has every glyph.
  [[nodiscard]] static const GlyphEncoding& Utf8();

  // Each glyph as `encode` gives it, or its stand-in where `encode` gives nothing, a control
  // code, or more than a few bytes.
  explicit GlyphEncoding(const Encoder& encode);

  // The bytes that show the glyph of a code page 437 byte.
  [[nodiscard]] std::string_view Of(uint8_t byte) const {
    const Glyph& glyph = glyphs_[byte];
    return {glyph.bytes.data(), glyph.length};
  }

 private:
  // Short enough for any character set's one character.
  struct Glyph {
    std::array<char, 8> bytes{};
    size_t length = 0;
  };
  std::array<Glyph, 256> glyphs_;
};

}  // namespace board
