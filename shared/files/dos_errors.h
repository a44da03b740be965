// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

namespace board {

// A DOS error number: what every call of the file seam reports (kNone for success). A host
// error becomes one in its platform's table; the numbers the layer uses have names in dos::.
enum class DosErrorNumber : uint16_t {
  kNone = 0,
  kInvalidFunction = 1,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kInsufficientMemory = 8,
  kNotSameDevice = 17,
  kNoMoreFiles = 18,
  kBadName = 19,       // the layer's own: empty or too long a name
  kRenameTarget = 20,  // the layer's own: rename onto an existing name
  kDriveNotReady = 21,
  kDataError = 23,
  kSeekError = 25,
  kWriteFault = 29,
  kSharingViolation = 32,
  kLockViolation = 33,
  kDiskFull = 39,  // a write found no room left
  kFileExists = 80,
  // The layer's own: a name to be made that DOS cannot hold (FitsDosName), which DOS would cut
  // into another file's name.
  kNotDosName = 1000,
};

// The DOS error numbers by name: dos::kAccessDenied.
namespace dos {
using enum DosErrorNumber;
}  // namespace dos

// A channel error code of the channel table's own (what ErrCode reports when no DOS call
// refused the operation). Some share their number with a DOS error number.
enum class ChannelError : uint16_t {
  kNone = 0,
  kBadMode = 1,
  kBadChannel = 6,
  kOutOfStringSpace = 14,
  kChannelInUse = 55,
  kDiskFull = 61,
  kEndOfData = 62,
};

// The channel error codes by name: err::kEndOfData.
namespace err {
using enum ChannelError;
}  // namespace err

// A code of the DOS error table: what the whole-file helpers report as DosError (kNone for
// success). DosErrorTableEntry gives it for a DOS error number.
enum class DosTableCode : uint16_t { kNone = 0 };

// The number a message or a log line shows for an error code of any kind.
[[nodiscard]] constexpr uint16_t Number(DosErrorNumber number) {
  return static_cast<uint16_t>(number);
}
[[nodiscard]] constexpr uint16_t Number(ChannelError code) { return static_cast<uint16_t>(code); }
[[nodiscard]] constexpr uint16_t Number(DosTableCode code) { return static_cast<uint16_t>(code); }

// A failure as ErrCode reports it: the DOS error number of the call that refused an operation,
// or a channel error code (kNone for none). The two kinds stay apart where their numbers are
// the same (1, 6). An enumeration of one word, so that it costs what the plain number did.
// FailureOf makes one, Number gives its number.
enum class FailureCode : uint16_t { kNone = 0 };

namespace failure_code {
// Set in a FailureCode for a channel error code; DOS error numbers stay below it.
inline constexpr uint16_t kChannelBit = 0x8000;
}  // namespace failure_code

// The failure a DOS call's error number is (none for kNone).
[[nodiscard]] constexpr FailureCode FailureOf(DosErrorNumber number) {
  return FailureCode{Number(number)};
}
// The failure a channel error code is (none for kNone).
[[nodiscard]] constexpr FailureCode FailureOf(ChannelError code) {
  return code == ChannelError::kNone
             ? FailureCode::kNone
             : FailureCode{static_cast<uint16_t>(Number(code) | failure_code::kChannelBit)};
}
// Whether a failure is a channel error code.
[[nodiscard]] constexpr bool IsChannelError(FailureCode code) {
  return (static_cast<uint16_t>(code) & failure_code::kChannelBit) != 0;
}
// The number a message or a log line shows for a failure.
[[nodiscard]] constexpr uint16_t Number(FailureCode code) {
  return static_cast<uint16_t>(static_cast<uint16_t>(code) & ~failure_code::kChannelBit);
}
// The DOS error number a failure is, or kNone for a channel error code.
[[nodiscard]] constexpr DosErrorNumber DosErrorOf(FailureCode code) {
  return IsChannelError(code) ? DosErrorNumber::kNone : DosErrorNumber{Number(code)};
}
// The channel error code a failure is, or kNone for a DOS error number.
[[nodiscard]] constexpr ChannelError ChannelErrorOf(FailureCode code) {
  return IsChannelError(code) ? ChannelError{Number(code)} : ChannelError::kNone;
}
// Whether a failure is the DOS error number or the channel error code.
[[nodiscard]] constexpr bool operator==(FailureCode code, DosErrorNumber number) {
  return code == FailureOf(number);
}
[[nodiscard]] constexpr bool operator==(FailureCode code, ChannelError channel_error) {
  return code == FailureOf(channel_error);
}

// The DosError code of the DOS error table for a DOS error number.
[[nodiscard]] DosTableCode DosErrorTableEntry(DosErrorNumber dos_error_number);

// DOS's own words for a DOS error number ("Access denied"), or "Error N" for one it has none
// for.
[[nodiscard]] std::string DosErrorText(DosErrorNumber dos_error_number);

}  // namespace board
