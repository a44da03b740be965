// SPDX-License-Identifier: MIT
#include <array>
#include <cerrno>
#include <cstring>

#include "files/dos_errors.h"
#include "linux_calls.h"
#include "program/failure_causes.h"

namespace board {

namespace {

struct ErrorMeaning {
  int linux_error;
  uint16_t dos_error;
};

// A table rather than a switch: several platform names share one value (EAGAIN and
// EWOULDBLOCK, EDEADLK and EDEADLOCK, ENOTSUP and EOPNOTSUPP).
constexpr ErrorMeaning kMeanings[] = {
    {ENOENT, dos::kFileNotFound},
    {ENOTDIR, dos::kPathNotFound},
    {ENAMETOOLONG, dos::kPathNotFound},
    {ELOOP, dos::kPathNotFound},
    {EMFILE, dos::kTooManyOpenFiles},
    {ENFILE, dos::kTooManyOpenFiles},
    {EACCES, dos::kAccessDenied},
    {EPERM, dos::kAccessDenied},
    {EEXIST, dos::kAccessDenied},
    {EISDIR, dos::kAccessDenied},
    {ENOTEMPTY, dos::kAccessDenied},
    {EROFS, dos::kAccessDenied},
    {EMLINK, dos::kAccessDenied},
    {EBADF, dos::kInvalidHandle},
    {ENOMEM, 8},  // insufficient memory
    {EXDEV, dos::kNotSameDevice},
    {ENXIO, 21},  // drive not ready
    {ENODEV, 21},
    {ENOMEDIUM, 21},
    {EIO, 23},     // data error
    {ESPIPE, 25},  // seek error
    {ENOSPC, 29},  // write fault
    {EDQUOT, 29},
    {EFBIG, 29},
    {ETXTBSY, dos::kSharingViolation},
    {EBUSY, dos::kSharingViolation},
    {EAGAIN, dos::kLockViolation},
    {EWOULDBLOCK, dos::kLockViolation},
    {EDEADLK, dos::kLockViolation},
    {ENOLCK, dos::kLockViolation},
    {EINVAL, dos::kInvalidFunction},
    {ENOSYS, dos::kInvalidFunction},
    {EOPNOTSUPP, dos::kInvalidFunction},
    {ENOTSUP, dos::kInvalidFunction},
    {kNotRegularFileError, dos::kAccessDenied},
    {kOtherOwnerError, dos::kAccessDenied},
    {kNameChangedError, dos::kAccessDenied},
};

// The errno value that each DOS error number last stood for, for SystemReason.
std::array<int, 256> last_linux_errors{};

}  // namespace

uint16_t DosErrorNumber(int linux_error) {
  if (linux_error == 0) return 0;
  uint16_t dos_error = dos::kInvalidFunction;
  for (const ErrorMeaning& meaning : kMeanings) {
    if (meaning.linux_error == linux_error) {
      dos_error = meaning.dos_error;
      break;
    }
  }
  RememberLinuxError(linux_error, dos_error);
  return dos_error;
}

void RememberLinuxError(int linux_error, uint16_t dos_error) {
  if (dos_error < last_linux_errors.size()) last_linux_errors[dos_error] = linux_error;
}

std::string SystemReason(uint16_t dos_error) {
  if (dos_error >= last_linux_errors.size() || last_linux_errors[dos_error] == 0) return {};
  switch (last_linux_errors[dos_error]) {
    case kNotRegularFileError:
      return "Not a regular file";
    case kOtherOwnerError:
      return "Owned by another user";
    case kNameChangedError:
      return "Replaced by another file meanwhile";
    default:
      return std::strerror(last_linux_errors[dos_error]);
  }
}

}  // namespace board
