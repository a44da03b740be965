// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "files/replacer.h"

namespace board {

// A Linux system call's result: a value, or the errno value that refused it.
template <typename T>
struct LinuxResult {
  T value{};
  int error = 0;
  [[nodiscard]] bool ok() const { return error == 0; }
};

// What Linux says about a file.
struct LinuxStatus {
  FileKind kind = FileKind::kOther;
  uint64_t device = 0;
  uint64_t inode = 0;
  uint32_t permissions = 0;  // the mode's permission bits (07777)
  uint32_t owner = 0;
  uint32_t group = 0;
  int64_t size = 0;
  int64_t modified_ns = 0;
  uint64_t links = 0;
};

// The backend's own error values beside errno's, with words of their own (SystemReason).
inline constexpr int kNotRegularFileError = 0x10001;  // a FIFO, device or directory at the name
inline constexpr int kOtherOwnerError = 0x10002;      // a working file another user owns
inline constexpr int kNameChangedError = 0x10003;     // the name no longer holds our file

// Whether a write lease is still whole: kBroken once another process's open waits on it.
enum class LeaseState { kHeld, kBroken };

// Whether another process was found holding a file.
enum class Holders { kNone, kFound };

// Whether a search for holders could look into every process.
enum class Coverage { kComplete, kPartial };

// What a search for other processes holding a file found.
struct HolderSearch {
  Holders holders = Holders::kNone;
  Coverage coverage = Coverage::kComplete;
  int unreadable = 0;  // processes whose descriptors or memory maps could not be read
};

// Every Linux system call the backend makes, behind one interface so that its tests can make
// a chosen call fail. Errors are errno values; 0 means success.
class LinuxCalls {
 public:
  virtual ~LinuxCalls() = default;

  // Opens a regular file and returns its descriptor; anything else at the name is refused
  // (kNotRegularFileError, EISDIR) without waiting on it, a FIFO or a lease. A new file is
  // made with mode 0600 unless `creation` is kCreateIfMissing.
  virtual LinuxResult<int> Open(const std::string& path, Access access, Creation creation) = 0;
  // Opens an existing file for reading and writing to lock it: never emptied, never through a
  // final symbolic link (ELOOP), without waiting on a FIFO or a lease (EWOULDBLOCK).
  virtual LinuxResult<int> OpenToClaim(const std::string& path) = 0;
  // A second descriptor of the same open file.
  virtual LinuxResult<int> Duplicate(int fd) = 0;
  // Cuts an open file to `size` bytes.
  virtual int Truncate(int fd, int64_t size) = 0;
  // The user this process acts as.
  virtual uint32_t EffectiveUser() = 0;
  // Opens a directory (for syncing) and returns its descriptor.
  virtual LinuxResult<int> OpenDirectory(const std::string& path) = 0;
  // Reads up to `size` bytes; 0 at the end of the file.
  virtual LinuxResult<size_t> Read(int fd, void* buffer, size_t size) = 0;
  // Reads up to `size` bytes from `offset` on, leaving the file position alone; 0 at the end.
  virtual LinuxResult<size_t> ReadAt(int fd, void* buffer, size_t size, int64_t offset) = 0;
  // Writes up to `size` bytes; may write fewer.
  virtual LinuxResult<size_t> Write(int fd, const void* buffer, size_t size) = 0;
  // Writes the pieces one after another (at most IOV_MAX of them); may write fewer bytes.
  virtual LinuxResult<size_t> WriteGathered(int fd, const WritePiece* pieces, size_t count) = 0;
  // Copies up to `size` bytes of `from` from `offset` on to `to` at its position, inside the
  // kernel, leaving `from`'s position alone; may copy fewer, 0 at `from`'s end.
  virtual LinuxResult<size_t> CopyRange(int from, int64_t offset, int to, size_t size) = 0;
  // Moves the file position; returns the new position.
  virtual LinuxResult<int64_t> Seek(int fd, int64_t offset, SeekFrom from) = 0;
  // Closes a descriptor.
  virtual int Close(int fd) = 0;
  // Flushes a file's data (or a directory's entries) to the disk.
  virtual int Sync(int fd) = 0;
  // Starts writing a file's changed data to the disk without waiting for it, so that a later
  // Sync has less to wait for; nothing where the file system keeps no disk.
  virtual void StartWriteBack(int fd) = 0;
  // Status of an open file.
  virtual LinuxResult<LinuxStatus> StatusOf(int fd) = 0;
  // Status of a named file.
  virtual LinuxResult<LinuxStatus> Status(const std::string& path, LinkHandling links) = 0;
  // Sets an open file's permission bits.
  virtual int ChangePermissions(int fd, uint32_t permissions) = 0;
  // Sets an open file's owner and group.
  virtual int ChangeOwner(int fd, uint32_t owner, uint32_t group) = 0;
  // Removes a name (never a directory).
  virtual int Unlink(const std::string& path) = 0;
  // Renames a file.
  virtual int Rename(const std::string& from, const std::string& to, RenameMode mode) = 0;
  // Makes a second name for a file.
  virtual int Link(const std::string& from, const std::string& to) = 0;
  // The names in a directory, without "." and "..".
  virtual LinuxResult<std::vector<std::string>> ListDirectory(const std::string& path) = 0;
  // Takes an exclusive advisory lock on an open file, waiting for it or (kNoWait) answering
  // EWOULDBLOCK while another open file holds one.
  virtual int LockExclusive(int fd, LockWait wait) = 0;
  // Takes a write lease on an open file: refused (EAGAIN) while any other descriptor, of
  // any process, is open on it; EINVAL or EACCES where leases cannot be had.
  virtual int TakeWriteLease(int fd) = 0;
  // Gives up a lease, letting the openers that wait on it go on.
  virtual int ReleaseLease(int fd) = 0;
  // Whether the write lease on a descriptor is still whole.
  virtual LinuxResult<LeaseState> LeaseStateOf(int fd) = 0;
  // Looks for other processes that have the file open, mapped or locked.
  virtual LinuxResult<HolderSearch> FindOtherHolders(const LinuxStatus& file) = 0;
  // The absolute path without symbolic links, "." or ".." that names the same file.
  virtual LinuxResult<std::string> RealPath(const std::string& path) = 0;
};

// The system calls of the machine the program runs on.
LinuxCalls& RealLinuxCalls();

// The identity of a file as the portable layer compares it.
[[nodiscard]] FileIdentity IdentityOf(const LinuxStatus& status);

// The DOS error number that means what the errno value `linux_error` means; the errno value
// is kept as the one behind that number (RememberLinuxError).
[[nodiscard]] DosErrorNumber DosErrorFromLinux(int linux_error);

// Keeps `linux_error` as the errno value behind `dos_error`, whose message SystemReason gives.
void RememberLinuxError(int linux_error, DosErrorNumber dos_error);

}  // namespace board
