// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string_view>

#include "files/channels.h"
#include "scanned_names.h"
#include "screen/console.h"

namespace board {

// Channels of the scan: the listing is read on one, the cleaned copy written on the other.
inline constexpr int kListingChannel = 1;
inline constexpr int kCopyChannel = 2;

// Where a scan reads from and writes to: two channels of one table.
struct ScanChannels {
  ChannelTable& channels;
  int source = kListingChannel;
  int sink = kCopyChannel;
  // When set, only the stamps of the entries it names go; the others are kept, counted on
  // `kept_row` from column 18.
  const ScannedNames* scanned = nullptr;
  int kept_row = 15;
};

// True when columns 34 to 43 of a line read "≡ WARNING:" exactly (F0h, a blank, capitals).
[[nodiscard]] bool IsStampedLine(std::string_view line);

// True for a continuation line as the stamper writes it: columns 1 to 31 blank, "|" in 32.
[[nodiscard]] bool IsContinuationLine(std::string_view line);

// What the restore rule makes of a line and the line after it.
enum class Restoring {
  kNotStamped,  // the line holds no stamp: nothing to restore
  kAlone,       // the line after is no continuation line: the stamped line is restored alone
  kJoined,      // the stamped line and its continuation line give one restored line
};

// A line as the restore rule gives it back, in pieces of the two lines it is made of.
struct RestoredLine {
  std::string_view head;  // the stamped line's columns 1 to 33
  std::string_view tail;  // the continuation line from column 34 to its end; empty when none
  Restoring how;          // what the rule made of the two lines
};

// The restore rule. A stamped line and the stamper's continuation line after it give back the
// line as it was before stamping: the stamped line's columns 1 to 33 (the stamp's leading
// blank the last of them), then the continuation line from column 34 to its end. When the
// line after is no continuation line, the stamped line keeps its columns 1 to 33 alone and the
// line after stays a line of its own. A line that is not stamped gives kNotStamped.
[[nodiscard]] RestoredLine RestoreLine(std::string_view line, std::string_view next);

// What a scan counted.
struct ScanCounts {
  int64_t lines = 0;
  int64_t removed = 0;
  int64_t kept = 0;  // stamped entries left as they were: not in the scanned list
};

// Copies the listing open on the source channel into the sink channel line by line, each
// stamped line and its continuation line becoming one restored line (unless the scanned list
// keeps its stamp: then both go as they are), and shows the counters at rows 13 and 14 from
// column 18 after every line.
[[nodiscard]] ScanCounts ScanListing(const ScanChannels& scan, Console& console);

}  // namespace board
