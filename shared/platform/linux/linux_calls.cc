// SPDX-License-Identifier: MIT
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "linux_calls.h"

namespace board {

namespace {

// A path with a NUL byte would silently name a shorter path at the system call.
bool HoldsNul(const std::string& path) { return path.find('\0') != std::string::npos; }

// The kSymlink case needs a mode from lstat, since stat and fstat report on an opened or followed
// file. FIFOs, sockets and devices all end as kOther.
FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kDirectory;
  if (S_ISLNK(mode)) return FileKind::kSymlink;
  return FileKind::kOther;
}

LinuxStatus StatusFrom(const struct stat& st) {
  LinuxStatus status;
  status.kind = KindOf(st.st_mode);
  status.device = static_cast<uint64_t>(st.st_dev);
  status.inode = static_cast<uint64_t>(st.st_ino);
  // Keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops the file type:
  // 0100644 becomes 0644.
  status.permissions = static_cast<uint32_t>(st.st_mode & 07777);
  status.owner = static_cast<uint32_t>(st.st_uid);
  status.group = static_cast<uint32_t>(st.st_gid);
  status.size = static_cast<int64_t>(st.st_size);
  // The seconds are widened to 64 bits before the multiplication, which would overflow 32 bits
  // after 2 seconds. 2 s and 5 ns give 2000000005.
  status.modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 +
                       static_cast<int64_t>(st.st_mtim.tv_nsec);
  status.links = static_cast<uint64_t>(st.st_nlink);
  return status;
}

// Turns the two choices into open flags. O_CLOEXEC is in every result, so that a program started
// by exec does not inherit the descriptor.
int OpenFlags(Access access, Creation creation) {
  int flags = O_CLOEXEC;
  switch (access) {
    case Access::kRead:
      flags |= O_RDONLY;
      break;
    case Access::kWrite:
      flags |= O_WRONLY;
      break;
    case Access::kReadWrite:
      flags |= O_RDWR;
      break;
  }
  switch (creation) {
    case Creation::kExistingOnly:
      break;
    case Creation::kCreateIfMissing:
      flags |= O_CREAT;
      break;
    case Creation::kCreateNew:
      // O_EXCL makes the open fail with EEXIST when the name is taken, even by a symbolic link.
      flags |= O_CREAT | O_EXCL | O_NOFOLLOW;
      break;
    case Creation::kEmptyExisting:
      // Without O_CREAT a missing file is an error. O_NOFOLLOW refuses a symbolic link as the last
      // part of the path, so the file behind a link is not emptied.
      flags |= O_TRUNC | O_NOFOLLOW;
      break;
  }
  return flags;
}

// Runs a call that returns -1 with errno, again while a signal interrupts it.
template <typename Call>
auto Retrying(Call call) {
  for (;;) {
    auto result = call();
    // On any other failure errno is still that of the call, and callers read it right after this
    // returns.
    if (result != -1 || errno != EINTR) return result;
  }
}

// Must take the result directly from the call: another library call in between could change errno.
int ErrorOf(int result) { return result == -1 ? errno : 0; }

// What a look into one process found.
enum class ProcessLook { kHolds, kClear, kUnreadable };

// Accepts decimal digits only and refuses an empty name. It picks the process directories out of
// /proc and also the numbered entries of an fd directory.
bool IsProcessId(const char* name) {
  if (*name == '\0') return false;
  for (const char* c = name; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
  }
  return true;
}

// A process that ended while we looked holds nothing; any other refusal hides what it holds.
ProcessLook Refused(int error) {
  return error == ENOENT || error == ESRCH ? ProcessLook::kClear : ProcessLook::kUnreadable;
}

// Inode numbers are unique only within one device, so both must agree.
bool SameFile(const struct stat& st, const LinuxStatus& file) {
  return static_cast<uint64_t>(st.st_dev) == file.device &&
         static_cast<uint64_t>(st.st_ino) == file.inode;
}

// For the text tables in /proc, which print the device as major:minor. The stored device number is
// split to match: 08:01 is compared as major 8, minor 1.
bool SameFile(unsigned major_number, unsigned minor_number, unsigned long long inode,
              const LinuxStatus& file) {
  const dev_t device = static_cast<dev_t>(file.device);
  return major(device) == major_number && minor(device) == minor_number && inode == file.inode;
}

// unique_ptr does not call its deleter for null, so a failed opendir or fopen closes nothing.
struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};
struct StreamCloser {
  void operator()(FILE* stream) const { ::fclose(stream); }
};
using DirectoryStream = std::unique_ptr<DIR, DirectoryCloser>;
using FileStream = std::unique_ptr<FILE, StreamCloser>;

// The process's open descriptors, each followed to the file it names.
ProcessLook LookAtDescriptors(const std::string& process, const LinuxStatus& file) {
  const std::string fd_directory = process + "/fd";
  DirectoryStream descriptors(::opendir(fd_directory.c_str()));
  if (!descriptors) return Refused(errno);
  ProcessLook look = ProcessLook::kClear;
  while (const dirent* entry = ::readdir(descriptors.get())) {
    if (!IsProcessId(entry->d_name)) continue;  // "." and ".."
    struct stat st {};
    const std::string link = fd_directory + "/" + entry->d_name;
    // stat follows the link in /proc to the open file itself, so the file is recognised even after
    // its name was removed or changed.
    if (::stat(link.c_str(), &st) == 0) {
      if (SameFile(st, file)) return ProcessLook::kHolds;
    } else if (Refused(errno) == ProcessLook::kUnreadable) {
      // Noted without stopping, since a later descriptor may still prove that the file is held.
      // One closed since the listing gives ENOENT and counts as clear.
      look = ProcessLook::kUnreadable;
    }
  }
  return look;
}

// The process's memory maps: a map outlives the descriptor it was made from.
ProcessLook LookAtMaps(const std::string& process, const LinuxStatus& file) {
  const std::string maps = process + "/maps";
  FileStream stream(::fopen(maps.c_str(), "re"));
  if (!stream) return Refused(errno);
  char line[4096];
  while (::fgets(line, sizeof line, stream.get()) != nullptr) {
    unsigned major_number = 0;
    unsigned minor_number = 0;
    unsigned long long inode = 0;
    // The starred fields (address range, permissions, offset) are skipped and do not count, so a
    // full match is 3. "1000-2000 r--p 00000000 08:01 5678 /a" gives 8, 1 and 5678.
    if (std::sscanf(line, "%*x-%*x %*s %*x %x:%x %llu", &major_number, &minor_number, &inode) ==
            3 &&
        SameFile(major_number, minor_number, inode, file)) {
      return ProcessLook::kHolds;
    }
    // A path longer than the buffer leaves the rest of its line for the next read.
    while (std::strchr(line, '\n') == nullptr &&
           ::fgets(line, sizeof line, stream.get()) != nullptr) {
    }
  }
  // fgets returns null at the end and on an error alike; only ferror tells a full look from one
  // cut short.
  return ::ferror(stream.get()) ? ProcessLook::kUnreadable : ProcessLook::kClear;
}

// The locks, leases and lock waiters of the whole system, which anyone may read: they show
// holders whose descriptors are hidden from us. Ours are skipped.
ProcessLook LookAtLocks(const LinuxStatus& file, pid_t self) {
  FileStream stream(::fopen("/proc/locks", "re"));
  // Refused is not used here: it would take ENOENT for a process that ended, but a missing lock
  // table means that nothing was learned.
  if (!stream) return ProcessLook::kUnreadable;
  char line[512];
  while (::fgets(line, sizeof line, stream.get()) != nullptr) {
    // "1: POSIX  ADVISORY  WRITE 1234 08:01:5678 0 EOF", with "-> " after the number for a
    // waiter; an open file description lock has the process -1.
    const char* fields = std::strchr(line, ':');
    if (fields == nullptr) continue;
    ++fields;
    while (*fields == ' ') ++fields;
    // Skipping the arrow gives a waiter's line the same fields as a holder's. A waiter has the
    // file open too, so it counts as a holder.
    if (std::strncmp(fields, "->", 2) == 0) fields += 2;
    long long pid = 0;
    unsigned major_number = 0;
    unsigned minor_number = 0;
    unsigned long long inode = 0;
    // Three words are skipped, then four values read: the example above gives process 1234, device
    // 8:1 and inode 5678. The device is hexadecimal, the inode decimal.
    if (std::sscanf(fields, "%*s %*s %*s %lld %x:%x:%llu", &pid, &major_number, &minor_number,
                    &inode) != 4) {
      continue;
    }
    if (pid == static_cast<long long>(self)) continue;
    if (SameFile(major_number, minor_number, inode, file)) return ProcessLook::kHolds;
  }
  return ::ferror(stream.get()) ? ProcessLook::kUnreadable : ProcessLook::kClear;
}

// The system calls themselves, with no state of their own. Calls with a LinuxResult return the
// value and 0, or a filler value and errno; those with an int return 0 or the error number. Paths
// holding a NUL are refused with EINVAL before the kernel sees them.
class RealCalls : public LinuxCalls {
 public:
  LinuxResult<int> Open(const std::string& path, Access access, Creation creation) override {
    if (HoldsNul(path)) return {-1, EINVAL};
    // Without waiting: a FIFO would block the open until a writer came, a lease until its
    // holder let go.
    const int flags = OpenFlags(access, creation) | O_NONBLOCK | O_NOCTTY;
    // The mode matters only when a file is created, and the umask still takes bits away. A file
    // made with kCreateNew starts closed to group and others.
    const mode_t mode = creation == Creation::kCreateIfMissing ? 0666 : 0600;
    const int fd = Retrying([&] { return ::open(path.c_str(), flags, mode); });
    if (fd == -1) return {-1, errno};
    struct stat st {};
    // The opened descriptor is examined, not the path, so the answer holds for this very file even
    // if the name is changed meanwhile.
    if (::fstat(fd, &st) == -1 || !S_ISREG(st.st_mode)) {
      // The error is settled before close, which may change errno. If fstat failed, the zeroed st
      // is no directory and the result is kNotRegularFileError.
      const int error = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFileError;
      ::close(fd);
      return {-1, error};
    }
    // Non-blocking mode was wanted for the open alone; the other status flags are read back and
    // kept.
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == -1) {
      const int error = errno;
      ::close(fd);
      return {-1, error};
    }
    return {fd, 0};
  }

  // Unlike Open, this neither requires a regular file nor clears O_NONBLOCK, and it refuses a
  // symbolic link as the last part. The caller has to look at the kind itself, for example with
  // StatusOf.
  LinuxResult<int> OpenToClaim(const std::string& path) override {
    if (HoldsNul(path)) return {-1, EINVAL};
    const int fd = Retrying([&] {
      return ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    });
    if (fd == -1) return {-1, errno};
    return {fd, 0};
  }

  LinuxResult<int> Duplicate(int fd) override {
    // Plain dup would leave close-on-exec off in the copy. Both descriptors share one file
    // position and one flock lock.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy == -1) return {-1, errno};
    return {copy, 0};
  }

  int Truncate(int fd, int64_t size) override {
    return ErrorOf(Retrying([&] { return ::ftruncate(fd, static_cast<off_t>(size)); }));
  }

  uint32_t EffectiveUser() override { return static_cast<uint32_t>(::geteuid()); }

  LinuxResult<int> OpenDirectory(const std::string& path) override {
    if (HoldsNul(path)) return {-1, EINVAL};
    const int fd =
        Retrying([&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd == -1) return {-1, errno};
    return {fd, 0};
  }

  LinuxResult<size_t> Read(int fd, void* buffer, size_t size) override {
    // May return fewer bytes than asked for; 0 with no error is the end of the file when size is
    // not 0.
    const ssize_t n = Retrying([&] { return ::read(fd, buffer, size); });
    if (n == -1) return {0, errno};
    return {static_cast<size_t>(n), 0};
  }

  LinuxResult<size_t> ReadAt(int fd, void* buffer, size_t size, int64_t offset) override {
    // pread leaves the descriptor's file position where it was.
    const ssize_t n =
        Retrying([&] { return ::pread(fd, buffer, size, static_cast<off_t>(offset)); });
    if (n == -1) return {0, errno};
    return {static_cast<size_t>(n), 0};
  }

  LinuxResult<size_t> Write(int fd, const void* buffer, size_t size) override {
    // A short write is a success here: the caller must go on from the returned count.
    const ssize_t n = Retrying([&] { return ::write(fd, buffer, size); });
    if (n == -1) return {0, errno};
    return {static_cast<size_t>(n), 0};
  }

  LinuxResult<size_t> CopyRange(int from, int64_t offset, int to, size_t size) override {
    // The kernel advances this local copy, so the position of `from` stays put. The null offset
    // for `to` means that writing starts at its current position and moves it.
    loff_t at = offset;
    const ssize_t n = Retrying([&] { return ::copy_file_range(from, &at, to, nullptr, size, 0); });
    if (n == -1) return {0, errno};
    return {static_cast<size_t>(n), 0};
  }

  LinuxResult<size_t> WriteGathered(int fd, const WritePiece* pieces, size_t count) override {
    std::array<iovec, IOV_MAX> vectors;
    // writev refuses more than IOV_MAX pieces. With a limit of 1024, a call with 1500 offers the
    // first 1024, and the caller sees from the byte count that some remain.
    count = std::min(count, vectors.size());
    for (size_t i = 0; i < count; ++i) {
      // writev only reads the bytes: the cast drops no promise of ours.
      vectors[i] = {const_cast<char*>(pieces[i].data), pieces[i].size};
    }
    const ssize_t n =
        Retrying([&] { return ::writev(fd, vectors.data(), static_cast<int>(count)); });
    if (n == -1) return {0, errno};
    return {static_cast<size_t>(n), 0};
  }

  LinuxResult<int64_t> Seek(int fd, int64_t offset, SeekFrom from) override {
    int whence = SEEK_SET;
    if (from == SeekFrom::kCurrent) whence = SEEK_CUR;
    if (from == SeekFrom::kEnd) whence = SEEK_END;
    const off_t position = ::lseek(fd, static_cast<off_t>(offset), whence);
    if (position == -1) return {-1, errno};
    return {static_cast<int64_t>(position), 0};
  }

  // Not retried on EINTR: the descriptor is released even then, and may already be reused.
  int Close(int fd) override { return ErrorOf(::close(fd)); }

  int Sync(int fd) override {
    return ErrorOf(Retrying([&] { return ::fsync(fd); }));
  }

  void StartWriteBack(int fd) override {
    // Only a start: a failure (no disk behind the file, a pipe) leaves it all to Sync.
    (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  }

  LinuxResult<LinuxStatus> StatusOf(int fd) override {
    struct stat st {};
    if (::fstat(fd, &st) == -1) return {{}, errno};
    return {StatusFrom(st), 0};
  }

  LinuxResult<LinuxStatus> Status(const std::string& path, LinkHandling links) override {
    if (HoldsNul(path)) return {{}, EINVAL};
    struct stat st {};
    // Only the lstat branch can report kSymlink; stat fails with ENOENT on a link whose target is
    // gone.
    const int result =
        links == LinkHandling::kFollow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (result == -1) return {{}, errno};
    return {StatusFrom(st), 0};
  }

  int ChangePermissions(int fd, uint32_t permissions) override {
    return ErrorOf(Retrying([&] { return ::fchmod(fd, static_cast<mode_t>(permissions)); }));
  }

  int ChangeOwner(int fd, uint32_t owner, uint32_t group) override {
    // Linux may clear the set-user-ID and set-group-ID bits when the owner changes, so permissions
    // that include them have to be set after this.
    return ErrorOf(Retrying(
        [&] { return ::fchown(fd, static_cast<uid_t>(owner), static_cast<gid_t>(group)); }));
  }

  int Unlink(const std::string& path) override {
    if (HoldsNul(path)) return EINVAL;
    return ErrorOf(::unlink(path.c_str()));
  }

  int Rename(const std::string& from, const std::string& to, RenameMode mode) override {
    if (HoldsNul(from) || HoldsNul(to)) return EINVAL;
    if (mode == RenameMode::kReplace) return ErrorOf(::rename(from.c_str(), to.c_str()));
    // The kernel checks for the name and renames in one step, so no other process can slip a file
    // in between.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
      return 0;
    }
    // These three can mean that the file system or kernel lacks the flag. Other errors, EEXIST
    // among them, are the answer.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    // The file system cannot refuse on its own: look first. A name made in between is
    // replaced, a narrow window that only file systems without the flag have.
    struct stat st {};
    // lstat, so that a dangling symbolic link also counts as a taken name.
    if (::lstat(to.c_str(), &st) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return ErrorOf(::rename(from.c_str(), to.c_str()));
  }

  int Link(const std::string& from, const std::string& to) override {
    if (HoldsNul(from) || HoldsNul(to)) return EINVAL;
    // link does not replace: an existing `to` gives EEXIST.
    return ErrorOf(::link(from.c_str(), to.c_str()));
  }

  LinuxResult<std::vector<std::string>> ListDirectory(const std::string& path) override {
    if (HoldsNul(path)) return {{}, EINVAL};
    DIR* directory = ::opendir(path.c_str());
    if (directory == nullptr) return {{}, errno};
    std::vector<std::string> names;
    int error = 0;
    for (;;) {
      // readdir returns null both at the end and on an error, and leaves errno alone at the end.
      // Clearing it before each call tells the two apart.
      errno = 0;
      const dirent* entry = ::readdir(directory);
      if (entry == nullptr) {
        error = errno;
        break;
      }
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
        continue;
      }
      names.emplace_back(entry->d_name);
    }
    ::closedir(directory);
    // A list cut short by an error is dropped, so the caller does not take it for the whole
    // directory.
    if (error != 0) return {{}, error};
    return {std::move(names), 0};
  }

  int LockExclusive(int fd, LockWait wait) override {
    // With LOCK_NB a lock held elsewhere gives EWOULDBLOCK at once; without it the call sleeps
    // until the lock is free.
    const int operation = wait == LockWait::kWait ? LOCK_EX : LOCK_EX | LOCK_NB;
    return ErrorOf(Retrying([&] { return ::flock(fd, operation); }));
  }

  int TakeWriteLease(int fd) override {
    // The kernel tells of a broken lease with SIGIO, whose default action ends the process.
    // A handler someone installed is left alone.
    struct sigaction current {};
    if (::sigaction(SIGIO, nullptr, &current) == -1) return errno;
    // Only the default action is replaced. The change applies to the whole process and stays after
    // the lease is released.
    if (current.sa_handler == SIG_DFL) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      sigemptyset(&ignore.sa_mask);
      if (::sigaction(SIGIO, &ignore, nullptr) == -1) return errno;
    }
    // Fails with EAGAIN while the file is open through another open file description.
    return ErrorOf(::fcntl(fd, F_SETLEASE, F_WRLCK));
  }

  int ReleaseLease(int fd) override { return ErrorOf(::fcntl(fd, F_SETLEASE, F_UNLCK)); }

  LinuxResult<LeaseState> LeaseStateOf(int fd) override {
    // While an opener waits, the lease reads as the type it is being broken down to.
    const int lease = ::fcntl(fd, F_GETLEASE);
    if (lease == -1) return {LeaseState::kBroken, errno};
    // A lease that was released or never taken reads as F_UNLCK, so it is reported as kBroken too.
    return {lease == F_WRLCK ? LeaseState::kHeld : LeaseState::kBroken, 0};
  }

  // Looks into each other process, first at its descriptors, then at its maps, and last at the
  // system's lock table. The first process found holding the file ends the search.
  LinuxResult<HolderSearch> FindOtherHolders(const LinuxStatus& file) override {
    DirectoryStream processes(::opendir("/proc"));
    if (!processes) return {{}, errno};
    const pid_t self = ::getpid();
    HolderSearch search;
    while (const dirent* entry = ::readdir(processes.get())) {
      if (!IsProcessId(entry->d_name)) continue;
      if (std::strtoll(entry->d_name, nullptr, 10) == static_cast<long long>(self)) continue;
      const std::string process = std::string("/proc/") + entry->d_name;
      ProcessLook look = LookAtDescriptors(process, file);
      if (look != ProcessLook::kHolds) {
        const ProcessLook maps = LookAtMaps(process, file);
        // A clear map must not hide that the descriptors were unreadable, so only a stronger
        // finding replaces the first look.
        if (maps != ProcessLook::kClear) look = maps;
      }
      if (look == ProcessLook::kHolds) {
        search.holders = Holders::kFound;
        return {search, 0};
      }
      // Counted once per process, even when both its descriptors and its maps were refused.
      if (look == ProcessLook::kUnreadable) ++search.unreadable;
    }
    const ProcessLook locks = LookAtLocks(file, self);
    if (locks == ProcessLook::kHolds) search.holders = Holders::kFound;
    // Not finding a holder is conclusive only with full coverage: two unreadable processes and a
    // clear lock table give unreadable 2 and kPartial.
    if (locks == ProcessLook::kUnreadable || search.unreadable > 0) {
      search.coverage = Coverage::kPartial;
    }
    return {search, 0};
  }

  LinuxResult<std::string> RealPath(const std::string& path) override {
    if (HoldsNul(path)) return {{}, EINVAL};
    // Given a null buffer, realpath allocates the result with malloc, so it must go back through
    // free.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real) return {{}, errno};
    return {std::string(real.get()), 0};
  }
};

}  // namespace

LinuxCalls& RealLinuxCalls() {
  // Built on the first call and shared by all callers from then on.
  static RealCalls calls;
  return calls;
}

// Size and modification time are included so that a file rewritten in place can be told from its
// earlier state. Permissions, owner and link count are left out, so changing them keeps the
// identity.
FileIdentity IdentityOf(const LinuxStatus& status) {
  return {status.device, status.inode, status.size, status.modified_ns};
}

// PATH_MAX counts the closing NUL: 4096 leaves 4095 bytes for the path.
size_t MaxPathLength() { return PATH_MAX - 1; }

}  // namespace board
