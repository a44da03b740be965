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
