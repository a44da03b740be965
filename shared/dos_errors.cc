#include "dos_errors.h"

#include <cerrno>
#include <iterator>

namespace board {

namespace {

struct ErrorMeaning {
  int posix_error;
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
};

// DosError codes by DOS error number, 0 to 33.
constexpr uint16_t kDosErrorTable[] = {
    0,  127, 53, 76, 78, 75, 52, 127, 127, 127, 127, 127, 127, 127, 127, 77, 75,
    74, 53,  64, 58, 61, 67, 62, 80,  81,  82,  83,  84,  73,  85,  86,  87, 127,
};

}  // namespace

uint16_t DosErrorNumber(int posix_error) {
  if (posix_error == 0) return 0;
  for (const ErrorMeaning& meaning : kMeanings) {
    if (meaning.posix_error == posix_error) return meaning.dos_error;
  }
  return dos::kInvalidFunction;
}

uint16_t DosErrorTableEntry(uint16_t dos_error_number) {
  constexpr size_t kLast = std::size(kDosErrorTable) - 1;
  return kDosErrorTable[dos_error_number < kLast ? dos_error_number : kLast];
}

}  // namespace board
