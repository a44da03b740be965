// SPDX-License-Identifier: MIT
#include "files/dos_errors.h"

#include <iterator>

namespace board {

namespace {

// DosError codes by DOS error number, 0 to 33.
constexpr uint16_t kDosErrorTable[] = {
    0,  127, 53, 76, 78, 75, 52, 127, 127, 127, 127, 127, 127, 127, 127, 77, 75,
    74, 53,  64, 58, 61, 67, 62, 80,  81,  82,  83,  84,  73,  85,  86,  87, 127,
};

// The text is a plain pointer, so each entry has to name a string literal, which lives as long as
// the program.
struct ErrorText {
  DosErrorNumber number;
  const char* text;
};

// Two numbers may share a text, as kRenameTarget and kFileExists do, so a text does not tell which
// number it came from.
constexpr ErrorText kErrorTexts[] = {
    {dos::kInvalidFunction, "Invalid function"},
    {dos::kFileNotFound, "File not found"},
    {dos::kPathNotFound, "Path not found"},
    {dos::kTooManyOpenFiles, "Too many open files"},
    {dos::kAccessDenied, "Access denied"},
    {dos::kInvalidHandle, "Invalid handle"},
    {dos::kInsufficientMemory, "Insufficient memory"},
    {dos::kNotSameDevice, "Not same device"},
    {dos::kNoMoreFiles, "No more files"},
    {dos::kBadName, "Path too long"},
    {dos::kRenameTarget, "File exists"},
    {dos::kDriveNotReady, "Drive not ready"},
    {dos::kDataError, "Data error"},
    {dos::kSeekError, "Seek error"},
    {dos::kWriteFault, "Write fault"},
    {dos::kSharingViolation, "Sharing violation"},
    {dos::kLockViolation, "Lock violation"},
    {dos::kDiskFull, "Disk full"},
    {dos::kFileExists, "File exists"},
};

}  // namespace

// Numbers without an entry fall through to the numeric form, so kNotDosName gives "Error 1000" and
// even kNone gives "Error 0".
std::string DosErrorText(DosErrorNumber dos_error_number) {
  for (const ErrorText& entry : kErrorTexts) {
    if (entry.number == dos_error_number) return entry.text;
  }
  return "Error " + std::to_string(Number(dos_error_number));
}

DosTableCode DosErrorTableEntry(DosErrorNumber dos_error_number) {
  // The last entry, index 33, holds 127 and doubles as the answer for every number past the table:
  // kDiskFull (39) is clamped to 33 and gives 127 instead of reading beyond the end.
  constexpr size_t kLast = std::size(kDosErrorTable) - 1;
  const uint16_t number = Number(dos_error_number);
  return DosTableCode{kDosErrorTable[number < kLast ? number : kLast]};
}

}  // namespace board
