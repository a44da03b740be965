// SPDX-License-Identifier: MIT
#include "locale_glyphs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "screen/cp437.h"

namespace board {
namespace {

// Sets LC_ALL for a while, putting back what was there.
class LocaleSetting {
 public:
  explicit LocaleSetting(const char* value) {
    // Copied into a string at once, since the setenv below may invalidate the pointer getenv
    // returned. An unset variable leaves previous_ empty, which the destructor tells apart from
    // one set to "".
    if (const char* old = getenv("LC_ALL")) previous_ = old;
    setenv("LC_ALL", value, 1);
  }
  ~LocaleSetting() {
    if (previous_) {
      setenv("LC_ALL", previous_->c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
  }
  LocaleSetting(const LocaleSetting&) = delete;
  LocaleSetting& operator=(const LocaleSetting&) = delete;

 private:
  std::optional<std::string> previous_;
};

TEST(LocaleGlyphEncodingTest, FollowsTheEnvironmentsCharacterSet) {
  const struct {
    const char* locale;
    std::string corner;  // ╔
    std::string e_acute;
  } cases[] = {
      {"C.UTF-8", "\xE2\x95\x94", "\xC3\xA9"},
      {"C", "+", "e"},
      {"POSIX", "+", "e"},
      // Not installed: the C library speaks ASCII then.
      {"xx_XX.NOT-INSTALLED", "+", "e"},
  };
  for (const auto& c : cases) {
    // Must come before the call, which reads the environment. It ends with each turn, so the next
    // case starts from the runner's own LC_ALL.
    const LocaleSetting setting(c.locale);
    const GlyphEncoding glyphs = LocaleGlyphEncoding();
    // The codes are code page 437's: 0xC9 is ╔ (U+2554, E2 95 94 in UTF-8) and 0x82 is é.
    EXPECT_EQ(glyphs.Of(0xC9), c.corner) << c.locale;
    EXPECT_EQ(glyphs.Of(0x82), c.e_acute) << c.locale;
    EXPECT_EQ(glyphs.Of('A'), "A") << c.locale;
  }
}

}  // namespace
}  // namespace board
