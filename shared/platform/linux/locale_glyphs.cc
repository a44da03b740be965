// SPDX-License-Identifier: MIT
#include "locale_glyphs.h"

#include <langinfo.h>
#include <locale.h>

#include <climits>
#include <cstring>
#include <cwchar>
#include <string>

namespace board {

GlyphEncoding LocaleGlyphEncoding() {
  // The environment's character set for this while only (newlocale would keep LOCPATH's
  // copy); every other part of the program runs in the C locale.
  const std::string previous = setlocale(LC_CTYPE, nullptr);
  if (setlocale(LC_CTYPE, "") == nullptr) {
    // A locale that is not installed: the C library speaks ASCII then.
    return GlyphEncoding([](char32_t code_point) -> std::optional<std::string> {
      if (code_point >= 0x80) return std::nullopt;
      return std::string(1, static_cast<char>(code_point));
    });
  }
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) {
    setlocale(LC_CTYPE, previous.c_str());
    return GlyphEncoding::Utf8();
  }
  GlyphEncoding encoding([](char32_t code_point) -> std::optional<std::string> {
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    const size_t length = std::wcrtomb(bytes, static_cast<wchar_t>(code_point), &state);
    if (length == static_cast<size_t>(-1)) return std::nullopt;
    return std::string(bytes, length);
  });
  setlocale(LC_CTYPE, previous.c_str());
  return encoding;
}

}  // namespace board
