// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace board {

// The small board files the end-to-end tests run on: one entry, stamped or cleaned, and a
// node's upload description.
namespace board_files {
inline const std::string kEntryHead = "FILENAME.ZIP     1234  12-01-26  ";
// The entry's first line, the same line stamped, and the continuation line stamping made.
inline const std::string kOriginal = kEntryHead + "Abcdefg";
inline const std::string kStamped =
    kOriginal.substr(0, 32) + " \xF0 WARNING: NEW UPLOAD HAS NOT BEEN SCANNED \xF0";
inline const std::string kContinuation = std::string(31, ' ') + "| Abcdefg";
inline const std::string kStampedListing =
    kEntryHead + "\xF0 WARNING: NEW UPLOAD HAS NOT BEEN SCANNED \xF0\r\n" + std::string(31, ' ') +
    "| Abcdefg\r\n";
inline const std::string kCleanListing = kEntryHead + "Abcdefg\r\n";
inline const std::string kDescription = kEntryHead + "A fresh upload\r\n";
}  // namespace board_files

}  // namespace board
