// SPDX-License-Identifier: MIT
// The replacements' calls on DOS itself.
#include "dos_calls.h"
#include "dos_replacement.h"
#include "files/dos_errors.h"
#include "files/dos_names.h"

namespace board::dos {

namespace {

// Answers ReplacementCalls through the DOS call functions, turning each DosAnswer into the error
// number or result that the replacements expect. The object keeps no state between calls, and a
// handle opened in a method is closed in the same method, also when the read or write failed.
constexpr uint8_t kDenyAllRead = 0x10;
constexpr uint16_t kArchive = 0x20;
constexpr uint16_t kFileAttributes = 0x27;

class RealReplacementCalls final : public ReplacementCalls {
 public:
  SysResult<uint16_t> Attributes(const std::string& name) override {
    const DosAnswer answer = GetAttributes(name.c_str());
    return {answer.value, answer.error};
  }
  DosErrorNumber SetAttributes(const std::string& name, uint16_t attributes) override {
    // The `dos::` matters: the bare name would find this method and call it again without end.
    return dos::SetAttributes(name.c_str(), attributes);
  }
  DosErrorNumber Delete(const std::string& name) override { return DeleteName(name.c_str()); }
  DosErrorNumber Rename(const std::string& from, const std::string& to) override {
    return RenameName(from.c_str(), to.c_str());
  }
  DosErrorNumber OpenExclusively(const std::string& name) override {
    // DOS 2 has no sharing modes and runs one program at a time: a plain open does.
    const DosAnswer opened =
        OpenHandle(name.c_str(), ReadDosVersion().major < 3 ? uint8_t{0} : kDenyAllRead);
    if (opened.error != kNone) return opened.error;
    return CloseHandle(opened.value);
  }
  SysResult<FileIdentity> Identity(const std::string& name) override {
    // The identity exactly as the file system's Status gives it to the scan.
    const SysResult<FileStatus> status = RealFileSystem().Status(name, LinkHandling::kFollow);
    return {status.value.identity, status.error};
  }
  DosErrorNumber WriteCommitted(const std::string& name, std::string_view bytes) override {
    // Creating also empties a file of that name, so a journal left from before is written over.
    const DosAnswer created = CreateHandle(name.c_str(), kArchive);
    if (created.error != kNone) return created.error;
    const DosAnswer written =
        WriteHandle(created.value, bytes.data(), static_cast<uint16_t>(bytes.size()));
    // Before DOS 3.3 there is no commit: the close writes DOS's buffers out.
    (void)CommitHandle(created.value);
    // Closed before the answers are looked at, so that a failed write leaves no handle open.
    const DosErrorNumber closed = CloseHandle(created.value);
    if (written.error != kNone) return written.error;
    // DOS reports a full disk by a short count and no error, so the two are compared.
    if (written.value != bytes.size()) return kDiskFull;
    return closed;
  }
  SysResult<std::string> ReadSmall(const std::string& name) override {
    const DosAnswer opened = OpenHandle(name.c_str(), 0);
    if (opened.error != kNone) return {{}, opened.error};
    char bytes[512];
    const DosAnswer read = ReadHandle(opened.value, bytes, sizeof bytes);
    (void)CloseHandle(opened.value);
    if (read.error != kNone) return {{}, read.error};
    // The count sets the length, as DOS puts no zero after the bytes.
    return {std::string(bytes, read.value), kNone};
  }
  std::vector<std::string> FindNames(const std::string& pattern) override {
    std::vector<std::string> names;
    FindBuffer found{};
    // DOS puts each match and the state of the search in this area, so it is set before FindFirst,
    // and the name is copied before FindNext writes over it.
    SetTransferArea(&found);
    for (DosErrorNumber error = FindFirst(pattern.c_str(), kFileAttributes); error == kNone;
         error = FindNext()) {
      names.emplace_back(found.name);
    }
    return names;
  }
  std::string FullName(const std::string& name) override {
    char full[128];
    // When DOS gives no full name, the upper-case spelling still lets "dir15" match "DIR15".
    if (dos::FullName(name.c_str(), full) != kNone) return UpperAscii(name);
    return std::string(full);
  }
};

}  // namespace

ReplacementCalls& DosReplacementCalls() {
  static RealReplacementCalls calls;
  return calls;
}

}  // namespace board::dos
