// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace board {

// The Unicode code point of a code page 437 byte's glyph: 00h is a blank, 01h-1Fh and 7Fh
// are the IBM graphic set (smileys, card suits, arrows, the house), 80h-FFh code page 437.
[[nodiscard]] char32_t Cp437CodePoint(uint8_t byte);

// The UTF-8 encoding of a code page 437 byte's glyph (see Cp437CodePoint).
[[nodiscard]] std::string_view Cp437Glyph(uint8_t byte);

// The byte whose glyph is `code_point`, or nothing when code page 437 has no such glyph.
// U+0020 gives 20h (not 00h, which shows the same blank).
[[nodiscard]] std::optional<uint8_t> Cp437FromCodePoint(char32_t code_point);

}  // namespace board
