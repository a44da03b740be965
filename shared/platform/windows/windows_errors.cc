// SPDX-License-Identifier: MIT
#include "windows_errors.h"

#include <array>

#include "files/dos_errors.h"

namespace board {

namespace {

struct ErrorMeaning {
  uint32_t win32_error;
  DosErrorNumber dos_error;
};

// The Win32 codes past the DOS table that file calls answer; the names are winerror.h's.
constexpr ErrorMeaning kMeanings[] = {
    {87, dos::kInvalidFunction},     // ERROR_INVALID_PARAMETER
    {112, dos::kWriteFault},         // ERROR_DISK_FULL
    {123, dos::kPathNotFound},       // ERROR_INVALID_NAME
    {145, dos::kAccessDenied},       // ERROR_DIR_NOT_EMPTY
    {161, dos::kPathNotFound},       // ERROR_BAD_PATHNAME
    {183, dos::kAccessDenied},       // ERROR_ALREADY_EXISTS
    {206, dos::kPathNotFound},       // ERROR_FILENAME_EXCED_RANGE
    {267, dos::kPathNotFound},       // ERROR_DIRECTORY
    {1005, dos::kDriveNotReady},     // ERROR_UNRECOGNIZED_VOLUME
    {1117, dos::kDataError},         // ERROR_IO_DEVICE
    {1175, dos::kAccessDenied},      // ERROR_UNABLE_TO_REMOVE_REPLACED
    {1176, dos::kAccessDenied},      // ERROR_UNABLE_TO_MOVE_REPLACEMENT
    {1177, dos::kSharingViolation},  // ERROR_UNABLE_TO_MOVE_REPLACEMENT_2
    {1224, dos::kSharingViolation},  // ERROR_USER_MAPPED_FILE
    {1392, dos::kDataError},         // ERROR_FILE_CORRUPT
    {1920, dos::kAccessDenied},      // ERROR_CANT_ACCESS_FILE
    {1921, dos::kPathNotFound},      // ERROR_CANT_RESOLVE_FILENAME
};

// The highest number of the DOS error table: below it, Win32 and DOS agree.
constexpr uint32_t kLastDosNumber = 89;

// The Win32 error that each DOS error number last stood for.
std::array<uint32_t, 256> last_win32_errors{};

DosErrorNumber Remembered(uint32_t win32_error, DosErrorNumber dos_error) {
  if (win32_error != 0 && Number(dos_error) < last_win32_errors.size()) {
    last_win32_errors[Number(dos_error)] = win32_error;
  }
  return dos_error;
}

}  // namespace

DosErrorNumber DosErrorFromWin32(uint32_t win32_error) {
  for (const ErrorMeaning& meaning : kMeanings) {
    if (meaning.win32_error == win32_error) return Remembered(win32_error, meaning.dos_error);
  }
  if (win32_error <= kLastDosNumber) {
    return Remembered(win32_error, DosErrorNumber{static_cast<uint16_t>(win32_error)});
  }
  return Remembered(win32_error, dos::kInvalidFunction);
}

uint32_t LastWin32ErrorFor(DosErrorNumber dos_error) {
  const size_t number = Number(dos_error);
  return number < last_win32_errors.size() ? last_win32_errors[number] : 0;
}

DosErrorNumber DosWriteErrorFromWin32(uint32_t win32_error) {
  // ERROR_HANDLE_DISK_FULL and ERROR_DISK_FULL.
  if (win32_error == 39 || win32_error == 112) return Remembered(win32_error, dos::kDiskFull);
  return DosErrorFromWin32(win32_error);
}

}  // namespace board
