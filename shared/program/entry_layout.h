// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string_view>

namespace board {

// The layout of a stamped DIR listing entry, as the stamper writes it and the cleaner reads
// it back. Columns are zero-based here.

// The 45-character warning the stamper puts after column 32 of a description's first line;
// both "≡" are the byte F0h.
inline constexpr std::string_view kWarningStamp =
    " \xF0 WARNING: NEW UPLOAD HAS NOT BEEN SCANNED \xF0";

// How many bytes of the first line stay in front of the stamp (columns 1 to 32).
inline constexpr size_t kEntryHeadLength = 32;

// What the cleaner recognises a stamp by, and where: columns 34 to 43.
inline constexpr std::string_view kStampMark = kWarningStamp.substr(1, 10);
inline constexpr size_t kStampMarkColumn = kEntryHeadLength + 1;

// How much of a stamped line a restored line keeps: the head and the stamp's leading blank.
inline constexpr size_t kRestoredPrefixLength = kStampMarkColumn;

// The continuation line that carries the rest of the first line: 31 blanks, "|" in column 32.
inline constexpr std::string_view kContinuationIndent = "                               ";
inline constexpr char kContinuationMark = '|';
inline constexpr size_t kContinuationMarkColumn = kContinuationIndent.size();

static_assert(kContinuationIndent.size() == 31);
static_assert(kStampMark == "\xF0 WARNING:");

}  // namespace board
