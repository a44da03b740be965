// SPDX-License-Identifier: MIT
#include "program/failure_causes.h"

#include "files/dos_errors.h"
#include "files/platform_sizes.h"

namespace board {

std::string_view FailureCause(uint16_t code) {
  switch (code) {
    case dos::kTooManyOpenFiles:
      return "Too Many Open Files";
    case dos::kBadName:  // a name that is not empty is refused for its length
      return "Path Too Long";
    case kOutOfMemory:
      return "Out of Memory";
    case dos::kDiskFull:
    case err::kDiskFull:
      return "Disk Full";
    case dos::kNotDosName:
      return "Not a DOS Name";
    default:
      return {};
  }
}

std::string FailureReason(uint16_t dos_error) {
  // Only a log line words the reason: where none is written, the words are left out.
  if (!PlatformWritesLogLines()) return {};
  switch (dos_error) {
    case err::kDiskFull:
      return FailureReason(dos::kDiskFull);
    case kOutOfMemory:  // a failed allocation, which no host call reported
      return "Out of memory";
    case dos::kNotDosName:
      return "not a DOS name (8 characters, a dot and 3 more at most)";
    case dos::kBadName:
      return DosErrorText(dos_error);
    default:
      break;
  }
  std::string reason = SystemReason(dos_error);
  return reason.empty() ? DosErrorText(dos_error) : reason;
}

uint16_t NamedCauseOfHelperError(uint16_t dos_error_code) {
  for (const uint16_t code : {dos::kTooManyOpenFiles, dos::kBadName}) {
    if (dos_error_code == DosErrorTableEntry(code)) return code;
  }
  return 0;
}

}  // namespace board
