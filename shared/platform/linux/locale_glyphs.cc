#include "locale_glyphs.h"

#include <langinfo.h>
#include <locale.h>

#include <climits>
#include <cstring>
#include <cwchar>

namespace board {

GlyphEncoding LocaleGlyphEncoding() {
  const locale_t environment_locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (environment_locale == static_cast<locale_t>(0)) {
    // A locale that is not installed: the C library would speak ASCII.
    return GlyphEncoding([](char32_t code_point) -> std::optional<std::string> {
      if (code_point >= 0x80) return std::nullopt;
      return std::string(1, static_cast<char>(code_point));
    });
  }
  if (std::strcmp(nl_langinfo_l(CODESET, environment_locale), "UTF-8") == 0) {
    freelocale(environment_locale);
    return GlyphEncoding::Utf8();
  }
  // wcrtomb converts in the thread's locale: the environment's, for this while only.
  const locale_t previous = uselocale(environment_locale);
  GlyphEncoding encoding([](char32_t code_point) -> std::optional<std::string> {
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    const size_t length = std::wcrtomb(bytes, static_cast<wchar_t>(code_point), &state);
    if (length == static_cast<size_t>(-1)) return std::nullopt;
    return std::string(bytes, length);
  });
  uselocale(previous);
  freelocale(environment_locale);
  return encoding;
}

}  // namespace board
