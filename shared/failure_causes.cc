#include "failure_causes.h"

#include "dos_errors.h"

namespace board {

std::string_view FailureCause(uint16_t code) {
  switch (code) {
    case dos::kTooManyOpenFiles:
      return "Too Many Open Files";
    case dos::kBadName:  // a name that is not empty is refused for its length
      return "Path Too Long";
    case kOutOfMemory:
      return "Out of Memory";
    default:
      return {};
  }
}

uint16_t NamedCauseOfHelperError(uint16_t dos_error_code) {
  for (const uint16_t code : {dos::kTooManyOpenFiles, dos::kBadName}) {
    if (dos_error_code == DosErrorTableEntry(code)) return code;
  }
  return 0;
}

}  // namespace board
