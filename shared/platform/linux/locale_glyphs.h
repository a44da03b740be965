// SPDX-License-Identifier: MIT
#pragma once

#include "screen/glyph_encoding.h"

namespace board {

// The glyph encoding of the character set that the environment's locale (LC_ALL, LC_CTYPE,
// LANG) names: UTF-8 as it is, any other set through the C library, the C locale's ASCII
// when the locale is unset or not installed. The program's own locale stays "C".
[[nodiscard]] GlyphEncoding LocaleGlyphEncoding();

}  // namespace board
