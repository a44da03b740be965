// SPDX-License-Identifier: MIT
#include "windows_text.h"

#include <cstdint>

#include "screen/cp437.h"

namespace board {

namespace {

// One code point of WTF-8 text and the bytes it took; a byte that begins no sequence stands
// for the code page 437 glyph of that byte.
struct Decoded {
  char32_t code_point;
  size_t length;
};

// The caller keeps `at` below the size. The length returned is at least 1, so the callers' loops
// always advance, whatever the bytes are.
Decoded DecodeAt(std::string_view bytes, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  const uint8_t lead = byte(at);
  if (lead < 0x80) return {lead, 1};
  size_t length = 0;
  char32_t code_point = 0;
  char32_t least = 0;
  // 0xC0 and 0xC1 could only begin overlong forms, 0xF5 and up only values past 0x10FFFF, and 0x80
  // to 0xBF continue a sequence. All of these leave the length 0.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1Fu;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0Fu;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07u;
    least = 0x10000;
  }
  if (length == 0 || at + length > bytes.size()) return {Cp437CodePoint(lead), 1};
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return {Cp437CodePoint(lead), 1};
    // E2 82 AC: 0x02, then 0x82, then 0x20AC, six bits a step.
    code_point = code_point << 6 | (byte(at + i) & 0x3Fu);
  }
  // E0 80 AF gives 0x2F, below 0x800, so E0 alone is taken as a glyph and decoding resumes at 80.
  // Surrogates are let through on purpose: WTF-8 needs them.
  if (code_point < least || code_point > 0x10FFFF) return {Cp437CodePoint(lead), 1};
  return {code_point, length};
}

void AppendUtf8(char32_t code_point, std::string& out) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::wstring WideFromBytes(std::string_view bytes) {
  std::wstring wide;
  // Enough for any input: up to three bytes give one unit, and four give two.
  wide.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    const Decoded decoded = DecodeAt(bytes, at);
    at += decoded.length;
    if (decoded.code_point >= 0x10000) {
      // 0x1F600 leaves 0xF600: the upper ten bits 0x3D give 0xD83D, the lower 0x200 give 0xDE00.
      const char32_t above = decoded.code_point - 0x10000;
      wide += static_cast<wchar_t>(0xD800 + (above >> 10));
      wide += static_cast<wchar_t>(0xDC00 + (above & 0x3FF));
    } else {
      wide += static_cast<wchar_t>(decoded.code_point);
    }
  }
  return wide;
}

// Undoes WideFromBytes for well-formed text only. A byte read as a code page 437 glyph comes back
// as that glyph's UTF-8: 0x80 returns as C3 87.
std::string BytesFromWide(std::wstring_view wide) {
  std::string bytes;
  bytes.reserve(wide.size());
  for (size_t at = 0; at < wide.size(); ++at) {
    const auto unit = static_cast<char32_t>(static_cast<uint16_t>(wide[at]));
    if (IsHighSurrogate(unit) && at + 1 < wide.size()) {
      const auto next = static_cast<char32_t>(static_cast<uint16_t>(wide[at + 1]));
      if (IsLowSurrogate(next)) {
        // The pair must be joined into one four-byte sequence: D83D DE00 gives 0x10000 + 0xF400 +
        // 0x200 = 0x1F600. The extra step below skips the low half, which would otherwise be
        // written again.
        AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00), bytes);
        ++at;
        continue;
      }
    }
    // An unpaired surrogate keeps its own three bytes, so that the name comes back whole.
    AppendUtf8(unit, bytes);
  }
  return bytes;
}

std::string Cp437FromBytes(std::string_view bytes) {
  std::string shown;
  shown.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    const Decoded decoded = DecodeAt(bytes, at);
    at += decoded.length;
    // One byte for each code point, so a character of several bytes takes one screen cell. A stray
    // byte goes to its glyph and back to itself.
    shown += static_cast<char>(Cp437FromCodePoint(decoded.code_point).value_or('?'));
  }
  return shown;
}

}  // namespace board
