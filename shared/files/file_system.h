// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/dos_errors.h"

namespace board {

// A file operation's result: a value, or the DOS error number that refused it (kNone for
// none).
template <typename T>
struct SysResult {
  T value{};
  DosErrorNumber error = DosErrorNumber::kNone;
  [[nodiscard]] bool ok() const { return error == DosErrorNumber::kNone; }
};

// What kind of thing a directory entry is.
enum class FileKind { kRegular, kDirectory, kSymlink, kOther };

// The facts of a file that change when anyone writes to it or puts another file in its place.
struct FileIdentity {
  uint64_t volume = 0;      // the device or volume the file lives on
  uint64_t file_index = 0;  // the file's number on that volume
  int64_t size = 0;
  int64_t modified_ns = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// What the file system says about a file.
struct FileStatus {
  FileKind kind = FileKind::kOther;
  FileIdentity identity;
  uint32_t owner = 0;  // the owning user's number where files have owners, else 0
};

// The identity that a status shows.
[[nodiscard]] inline FileIdentity IdentityOf(const FileStatus& status) { return status.identity; }

// The access an open asks for.
enum class Access { kRead, kWrite, kReadWrite };

// What an open lets other openers do meanwhile: the sharing field of the DOS mode byte.
enum class Sharing : uint8_t {
  kCompatibility = 0,
  kDenyAll = 1,
  kDenyWrite = 2,
  kDenyRead = 3,
  kDenyNone = 4,
};

// What an open does when the file is missing or present.
enum class Creation {
  kExistingOnly,     // fail when missing
  kCreateIfMissing,  // create an empty file when missing
  kCreateNew,        // create; fail when the name exists, also as a symbolic link
  kEmptyExisting,    // empty an existing file; fail when missing or a symbolic link
};

// One run of bytes of a gathered write.
struct WritePiece {
  const char* data = nullptr;
  size_t size = 0;
};

// Whether a look-up follows a final symbolic link.
enum class LinkHandling { kFollow, kNoFollow };

// Whether a rename may replace an existing file of the new name.
enum class RenameMode { kNoReplace, kReplace };

// Where a seek counts from.
enum class SeekFrom { kStart, kCurrent, kEnd };

// The primitive file operations of the layer, behind one seam so that tests can stand in for
// the disk or make a chosen call fail, and each platform implements them its own way (see
// platform/README.md). Every error is a DOS error number; kNone means success. The claims and
// replacements made of them are the platform's Replacer (replacer.h).
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens a file and returns its handle.
  virtual SysResult<int> Open(const std::string& path, Access access, Sharing sharing,
                              Creation creation) = 0;
  // Reads up to `size` bytes; 0 at the end of the file.
  virtual SysResult<size_t> Read(int handle, void* buffer, size_t size) = 0;
  // Writes up to `size` bytes; fewer (or kDiskFull) when the disk is full.
  virtual SysResult<size_t> Write(int handle, const void* buffer, size_t size) = 0;
  // Writes the pieces one after another, as one Write of all their bytes would; may write
  // fewer. Where the system gathers no writes, the first piece (the caller goes on).
  virtual SysResult<size_t> WriteGathered(int handle, const WritePiece* pieces, size_t count) {
    if (count == 0) return {};
    return Write(handle, pieces->data, pieces->size);
  }
  // Copies up to `size` bytes of file `from` from `offset` on to file `to` at its position,
  // inside the system, without moving `from`'s position; may copy fewer, 0 at `from`'s end.
  // kInvalidFunction where the system copies no bytes between these files: the caller
  // copies them itself.
  virtual SysResult<size_t> CopyRange(int from, int64_t offset, int to, size_t size) {
    (void)from, (void)offset, (void)to, (void)size;
    return {0, DosErrorNumber::kInvalidFunction};
  }
  // Moves the file position; returns the new position.
  virtual SysResult<int64_t> Seek(int handle, int64_t offset, SeekFrom from) = 0;
  // Closes a handle; it is released even when an error is reported.
  virtual DosErrorNumber Close(int handle) = 0;
  // Flushes a file's data to the disk.
  virtual DosErrorNumber Sync(int handle) = 0;
  // Status of an open file.
  virtual SysResult<FileStatus> StatusOf(int handle) = 0;
  // Status of a named file.
  virtual SysResult<FileStatus> Status(const std::string& path, LinkHandling links) = 0;
  // Status of a named file for its kind, size and owner, where no identity is compared: a
  // system that answers a file's volume slowly leaves identity.volume 0 here.
  virtual SysResult<FileStatus> StatusForKind(const std::string& path, LinkHandling links) {
    return Status(path, links);
  }
  // Removes a file (never a directory).
  virtual DosErrorNumber Unlink(const std::string& path) = 0;
  // Renames a file; kNoReplace answers kRenameTarget when the new name exists.
  virtual DosErrorNumber Rename(const std::string& from, const std::string& to,
                                RenameMode mode) = 0;
  // The names in a directory, without "." and "..".
  virtual SysResult<std::vector<std::string>> ListDirectory(const std::string& path) = 0;
  // The full path that names the same file, through any links.
  virtual SysResult<std::string> RealPath(const std::string& path) = 0;
  // The files (no directories) that a name with wildcards (* and ?) in its last component
  // matches, each as the name's directory part followed by the file's name, in the
  // directory's order; none when nothing matches. A name without wildcards comes back as it
  // is, and so does every name where the shell expands wildcards before the program starts.
  virtual SysResult<std::vector<std::string>> ExpandWildcards(const std::string& name) {
    return {{name}, DosErrorNumber::kNone};
  }

  // A whole-file helper call (FileExists, DeleteFile, RenameFile) begins: a platform whose
  // devices ask the user about faults (DOS's critical errors) answers them itself until
  // LeaveHelperCall, so that the call fails instead.
  virtual void EnterHelperCall() {}
  // The helper call ends: faults are the system's again.
  virtual void LeaveHelperCall() {}

  // How the system's text ends a line, for what the programs write to the standard handles
  // (DOS: CR LF).
  [[nodiscard]] virtual std::string_view TextLineEnd() const { return "\n"; }
};

// A handle of a file system, closed when it goes; -1 with the error when the open failed.
class OpenHandle {
 public:
  OpenHandle(FileSystem& files, SysResult<int> opened)
      : files_(files), handle_(opened.ok() ? opened.value : -1), error_(opened.error) {}
  OpenHandle(const OpenHandle&) = delete;
  OpenHandle& operator=(const OpenHandle&) = delete;
  ~OpenHandle() {
    if (handle_ >= 0) (void)files_.Close(handle_);
  }
  [[nodiscard]] int handle() const { return handle_; }
  [[nodiscard]] DosErrorNumber error() const { return error_; }

 private:
  FileSystem& files_;
  int handle_;
  DosErrorNumber error_;
};

// The file system of the machine the program runs on.
FileSystem& RealFileSystem();

// The longest path, in bytes, that the platform's file calls accept.
[[nodiscard]] size_t MaxPathLength();

}  // namespace board
