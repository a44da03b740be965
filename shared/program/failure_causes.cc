// SPDX-License-Identifier: MIT
#include "program/failure_causes.h"

#include "files/platform_sizes.h"

namespace board {

std::string_view FailureCause(FailureCode code) {
  if (code == err::kDiskFull) return "Disk Full";
  switch (DosErrorOf(code)) {
    case dos::kTooManyOpenFiles:
      return "Too Many Open Files";
    case dos::kBadName:  // a name that is not empty is refused for its length
      return "Path Too Long";
    case kOutOfMemory:
      return "Out of Memory";
    case dos::kDiskFull:
      return "Disk Full";
    case dos::kNotDosName:
      return "Not a DOS Name";
    default:
      return {};
  }
}

std::string FailureReason(FailureCode code) {
  // Only a log line words the reason: where none is written, the words are left out.
  if (!PlatformWritesLogLines()) return {};
  if (code == err::kDiskFull) code = FailureOf(dos::kDiskFull);
  // The other channel error codes in DOS's words for the DOS error number of their number.
  if (IsChannelError(code)) return DosErrorText(DosErrorNumber{Number(code)});
  const DosErrorNumber dos_error = DosErrorOf(code);
  switch (dos_error) {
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

DosErrorNumber NamedCauseOfHelperError(DosTableCode dos_error_code) {
  for (const DosErrorNumber number : {dos::kTooManyOpenFiles, dos::kBadName}) {
    if (dos_error_code == DosErrorTableEntry(number)) return number;
  }
  return dos::kNone;
}

}  // namespace board
