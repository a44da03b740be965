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

// Whether a claim waits while another process holds the file.
enum class LockWait { kWait, kNoWait };

// Where a seek counts from.
enum class SeekFrom { kStart, kCurrent, kEnd };

// The three files of a replacement, as host paths in the directory of the listing's real file.
struct ReplacementPaths {
  std::string listing;  // the listing itself, never a symbolic link
  std::string copy;     // the cleaned copy that takes the listing's place
  std::string backup;   // the name the old listing keeps
  // This run's claim on the copy (FileSystem::ClaimFile), or -1: the copy is renamed only
  // while its name still holds the claimed file.
  int copy_claim = -1;
};

// How an attempt to put the copy in the listing's place ended.
enum class AttemptOutcome {
  kReplaced,        // the copy is the listing, the old listing is the backup
  kHeldOpen,        // another opener holds the listing: nothing changed, try again
  kBackupRefused,   // the backup could not be made: nothing changed, try again
  kListingChanged,  // the listing is not the file the scan read: scan it again
  kReplaceFailed,   // the copy could not take its place: the listing is as it was
  // the copy could not be given the listing's owner, group or mode: the listing is as it was
  kAttributesRefused,
};

// Whether an attempt could see every other opener of the listing.
enum class HoldersSeen {
  kAll,     // every opener, of any user, would have been found
  kNotAll,  // some processes could not be looked into: a replacement went ahead regardless
};

// The end of one replacement attempt.
struct AttemptResult {
  AttemptOutcome outcome = AttemptOutcome::kReplaced;
  DosErrorNumber error = DosErrorNumber::kNone;  // the DOS error number of the step that failed
  HoldersSeen holders = HoldersSeen::kAll;
};

// How putting a temporary file in the place of another ended.
enum class TemporaryEnd {
  kReplaced,           // the temporary is the target now
  kAttributesRefused,  // the temporary could not take the target's attributes: nothing moved
  kRenameRefused,      // the temporary could not take the target's place: nothing moved
};

// The end of a replacement by a temporary file.
struct TemporaryResult {
  TemporaryEnd end = TemporaryEnd::kReplaced;
  DosErrorNumber error = DosErrorNumber::kNone;  // the DOS error number of the step that failed
};

// The file operations of the layer, behind one seam so that tests can stand in for the disk
// or make a chosen call fail, and each platform implements them its own way (see
// platform/README.md). Every error is a DOS error number; kNone means success.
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

  // Puts a complete, flushed temporary file in the place of `target` in one step: the
  // temporary takes the target's attributes first, and the new name is on the disk after.
  virtual TemporaryResult ReplaceByTemporary(const std::string& temporary,
                                             const std::string& target) = 0;
  // Puts the complete, flushed copy in the place of the listing, keeping the old listing
  // under the backup name, unless another opener holds the listing or it is no longer the
  // file whose identity is `scanned`. None of our handles may be open on the listing.
  virtual AttemptResult AttemptReplacement(const ReplacementPaths& paths,
                                           const FileIdentity& scanned) = 0;
  // Claims the file at `path` for this process alone, so that processes sharing a working
  // file's name take turns: opens it, created when missing but never emptied, never through a
  // symbolic link, and locks it, waiting while another process holds the claim or (kNoWait)
  // answering kSharingViolation. Only the holder empties, renames or removes the file; a file
  // nobody claims is a leftover of an ended run. A name that is a symbolic link or a second
  // name of another file is removed and the claim made on a new file. Returns a handle for
  // ReleaseClaim.
  virtual SysResult<int> ClaimFile(const std::string& path, LockWait wait) = 0;
  // Ends a claim taken with ClaimFile.
  virtual void ReleaseClaim(int lock) = 0;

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
