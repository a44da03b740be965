// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

namespace board {

// DOS error numbers the layer uses by name.
namespace dos {
inline constexpr uint16_t kInvalidFunction = 1;
inline constexpr uint16_t kFileNotFound = 2;
inline constexpr uint16_t kPathNotFound = 3;
inline constexpr uint16_t kTooManyOpenFiles = 4;
inline constexpr uint16_t kAccessDenied = 5;
inline constexpr uint16_t kInvalidHandle = 6;
inline constexpr uint16_t kInsufficientMemory = 8;
inline constexpr uint16_t kNotSameDevice = 17;
inline constexpr uint16_t kNoMoreFiles = 18;
inline constexpr uint16_t kBadName = 19;       // the layer's own: empty or too long a name
inline constexpr uint16_t kRenameTarget = 20;  // the layer's own: rename onto an existing name
inline constexpr uint16_t kDriveNotReady = 21;
inline constexpr uint16_t kDataError = 23;
inline constexpr uint16_t kWriteFault = 29;
inline constexpr uint16_t kSharingViolation = 32;
inline constexpr uint16_t kLockViolation = 33;
inline constexpr uint16_t kDiskFull = 39;  // a write found no room left
inline constexpr uint16_t kFileExists = 80;
// The layer's own: a name to be made that DOS cannot hold (FitsDosName), which DOS would cut
// into another file's name.
inline constexpr uint16_t kNotDosName = 1000;
}  // namespace dos

// Channel error codes (ErrCode) that are not DOS error numbers.
namespace err {
inline constexpr uint16_t kBadMode = 1;
inline constexpr uint16_t kBadChannel = 6;
inline constexpr uint16_t kOutOfStringSpace = 14;
inline constexpr uint16_t kChannelInUse = 55;
inline constexpr uint16_t kDiskFull = 61;
inline constexpr uint16_t kEndOfData = 62;
}  // namespace err

// The DosError code of the DOS error table for a DOS error number.
[[nodiscard]] uint16_t DosErrorTableEntry(uint16_t dos_error_number);

// DOS's own words for a DOS error number ("Access denied"), or "Error N" for one it has none
// for.
[[nodiscard]] std::string DosErrorText(uint16_t dos_error_number);

}  // namespace board
