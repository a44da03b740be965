// SPDX-License-Identifier: MIT
#include <array>
#include <cerrno>
#include <cstring>

#include "files/dos_errors.h"
#include "linux_calls.h"
#include "program/failure_causes.h"

namespace board {

namespace {

// Rows are searched from the top and the first match wins, so two names for one value, such as
// EAGAIN and EWOULDBLOCK, do no harm as long as both rows give the same DOS number.
struct ErrorMeaning {
  int linux_error;
  DosErrorNumber dos_error;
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
    {ENOMEM, dos::kInsufficientMemory},
    {EXDEV, dos::kNotSameDevice},
    {ENXIO, dos::kDriveNotReady},
    {ENODEV, dos::kDriveNotReady},
    {ENOMEDIUM, dos::kDriveNotReady},
    {EIO, dos::kDataError},
    {ESPIPE, dos::kSeekError},
    {ENOSPC, dos::kWriteFault},
    {EDQUOT, dos::kWriteFault},
    {EFBIG, dos::kWriteFault},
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

// Success returns before anything is recorded, so a call that works leaves the reason of an
// earlier failure in place.
DosErrorNumber DosErrorFromLinux(int linux_error) {
  if (linux_error == 0) return dos::kNone;
  // Stays for a value without a row: ECONNRESET comes out as number 1, yet is still remembered
  // below, so its own message can be given.
  DosErrorNumber dos_error = dos::kInvalidFunction;
  for (const ErrorMeaning& meaning : kMeanings) {
    if (meaning.linux_error == linux_error) {
      dos_error = meaning.dos_error;
      break;
    }
  }
  RememberLinuxError(linux_error, dos_error);
  return dos_error;
}

// Each DOS number has one slot, and a later failure overwrites it: EACCES and then EISDIR both go
// to number 5, which afterwards stands for EISDIR. DosWriteErrorFromLinux calls this directly to
// file ENOSPC under kDiskFull, where the table would give kWriteFault.
void RememberLinuxError(int linux_error, DosErrorNumber dos_error) {
  if (Number(dos_error) < last_linux_errors.size())
    last_linux_errors[Number(dos_error)] = linux_error;
}

std::string SystemReason(DosErrorNumber dos_error) {
  const size_t number = Number(dos_error);
  // A slot of 0 means that no failure was recorded under this number; the answer is then empty.
  if (number >= last_linux_errors.size() || last_linux_errors[number] == 0) return {};
  switch (last_linux_errors[number]) {
    // The backend's own values lie outside errno's range, so strerror has no words for them.
    case kNotRegularFileError:
      return "Not a regular file";
    case kOtherOwnerError:
      return "Owned by another user";
    case kNameChangedError:
      return "Replaced by another file meanwhile";
    default:
      return std::strerror(last_linux_errors[number]);
  }
}

}  // namespace board
