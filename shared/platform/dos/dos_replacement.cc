#include "dos_replacement.h"

#include <string_view>
#include <vector>

#include "dos_calls.h"
#include "dos_errors.h"
#include "dos_file_system.h"
#include "dos_names.h"
#include "host_path.h"

namespace board::dos {

namespace {

constexpr uint16_t kPlainAttributes = 0;
constexpr uint16_t kAnyFile = 0x27;
constexpr uint8_t kDenyAllRead = 0x10;
constexpr uint16_t kArchive = 0x20;

// What a journal records.
struct Plan {
  std::string target;
  std::string temporary;
  std::string kept;          // the original under its other name
  bool delete_kept = false;  // the stamper's OLD file goes; the listing's backup stays
};

// `name` with its extension replaced by `extension`.
std::string WithExtension(std::string_view name, std::string_view extension) {
  const size_t start = FileNameStart(name);
  const size_t dot = name.find('.', start);
  std::string renamed(name.substr(0, dot));
  renamed += '.';
  renamed += extension;
  return renamed;
}

bool Present(const std::string& name) { return GetAttributes(name.c_str()).error == 0; }

// Deletes a file of ours even when it carries the read-only attribute of the original.
uint16_t Remove(const std::string& name) {
  (void)SetAttributes(name.c_str(), kPlainAttributes);
  const uint16_t error = DeleteName(name.c_str());
  return error == kFileNotFound ? 0 : error;
}

uint16_t WriteJournal(const std::string& journal, const Plan& plan) {
  const DosAnswer created = CreateHandle(journal.c_str(), kArchive);
  if (created.error != 0) return created.error;
  std::string text = plan.target + "\r\n" + plan.temporary + "\r\n" + plan.kept + "\r\n" +
                     (plan.delete_kept ? "D" : "K") + "\r\n";
  const DosAnswer written =
      WriteHandle(created.value, text.data(), static_cast<uint16_t>(text.size()));
  // Committed before the first rename: the journal must be on the disk when it is needed.
  (void)CommitHandle(created.value);
  const uint16_t closed = CloseHandle(created.value);
  if (written.error != 0 || written.value != text.size() || closed != 0) {
    (void)Remove(journal);
    return written.error != 0 ? written.error : kDiskFull;
  }
  return 0;
}

bool ReadJournal(const std::string& journal, Plan& plan) {
  const DosAnswer opened = OpenHandle(journal.c_str(), 0);
  if (opened.error != 0) return false;
  char bytes[3 * 128 + 8];
  const DosAnswer read = ReadHandle(opened.value, bytes, sizeof bytes);
  (void)CloseHandle(opened.value);
  if (read.error != 0) return false;
  std::string_view text(bytes, read.value);
  std::string_view lines[4];
  for (std::string_view& line : lines) {
    const size_t end = text.find("\r\n");
    if (end == std::string_view::npos) return false;
    line = text.substr(0, end);
    text.remove_prefix(end + 2);
  }
  plan = {std::string(lines[0]), std::string(lines[1]), std::string(lines[2]), lines[3] == "D"};
  return true;
}

void Recover(const Plan& plan) {
  if (Present(plan.target)) {
    // Stopped before the first rename, or after the last: the target is whole.
    (void)Remove(plan.temporary);
  } else if (Present(plan.temporary)) {
    (void)RenameName(plan.temporary.c_str(), plan.target.c_str());
  } else {
    (void)RenameName(plan.kept.c_str(), plan.target.c_str());
  }
  if (plan.delete_kept && Present(plan.target)) (void)Remove(plan.kept);
}

// The name DOS makes of a path, for comparing two spellings of one file.
std::string FullOf(const std::string& path) {
  char full[128];
  if (FullName(path.c_str(), full) != 0) return UpperAscii(path);
  return std::string(full);
}

}  // namespace

TemporaryResult ReplaceFileByTemporary(DosFileSystem& /*files*/, const std::string& temporary,
                                       const std::string& target) {
  const DosAnswer attributes = GetAttributes(target.c_str());
  const bool target_there = attributes.error == 0;
  if (!target_there && attributes.error != kFileNotFound) {
    return {TemporaryEnd::kAttributesRefused, attributes.error};
  }
  if (target_there) {
    if (const uint16_t error = SetAttributes(temporary.c_str(), attributes.value & kAnyFile)) {
      return {TemporaryEnd::kAttributesRefused, error};
    }
  }
  const std::string journal = WithExtension(temporary, "JRN");
  const Plan plan{target, temporary, WithExtension(temporary, "OLD"), true};
  if (const uint16_t error = WriteJournal(journal, plan)) {
    return {TemporaryEnd::kRenameRefused, error};
  }
  if (target_there) {
    uint16_t error = Remove(plan.kept);
    if (error == 0) error = RenameName(target.c_str(), plan.kept.c_str());
    if (error != 0) {
      (void)Remove(journal);
      return {TemporaryEnd::kRenameRefused, error};
    }
  }
  if (const uint16_t error = RenameName(temporary.c_str(), target.c_str())) {
    if (target_there) (void)RenameName(plan.kept.c_str(), target.c_str());
    (void)Remove(journal);
    return {TemporaryEnd::kRenameRefused, error};
  }
  (void)Remove(plan.kept);
  (void)Remove(journal);
  return {};
}

ReplaceResult SwapListing(DosFileSystem& files, const SwapPaths& paths,
                          const FileIdentity& scanned) {
  const SysResult<FileStatus> status = files.Status(paths.listing, LinkHandling::kFollow);
  if (!status.ok() || !(status.value.identity == scanned)) {
    return {SwapOutcome::kListingChanged, status.error};
  }
  // SHARE refuses an open that denies others while any node holds the listing open.
  const DosAnswer probe = OpenHandle(paths.listing.c_str(), kDenyAllRead);
  if (probe.error == kSharingViolation || probe.error == kAccessDenied) {
    return {SwapOutcome::kHeldOpen, probe.error};
  }
  if (probe.error != 0) return {SwapOutcome::kReplaceFailed, probe.error};
  (void)CloseHandle(probe.value);

  const std::string journal = WithExtension(paths.copy, "JRN");
  const Plan plan{paths.listing, paths.copy, paths.backup, false};
  if (const uint16_t error = WriteJournal(journal, plan)) {
    return {SwapOutcome::kReplaceFailed, error};
  }
  if (const uint16_t error = Remove(paths.backup)) {
    (void)Remove(journal);
    return {SwapOutcome::kBackupRefused, error};
  }
  if (const uint16_t error = RenameName(paths.listing.c_str(), paths.backup.c_str())) {
    (void)Remove(journal);
    const bool held = error == kAccessDenied || error == kSharingViolation;
    return {held ? SwapOutcome::kHeldOpen : SwapOutcome::kReplaceFailed, error};
  }
  if (const uint16_t error = RenameName(paths.copy.c_str(), paths.listing.c_str())) {
    (void)RenameName(paths.backup.c_str(), paths.listing.c_str());
    (void)Remove(journal);
    return {SwapOutcome::kReplaceFailed, error};
  }
  (void)Remove(journal);
  return {};
}

bool FinishReplacementsOf(const std::string& target) {
  // The journals first, then the recovery: it renames and deletes in the same directory.
  const std::string pattern = JoinPath(DirectoryOf(target), "*.JRN");
  std::vector<std::string> journals;
  FindBuffer found{};
  SetTransferArea(&found);
  for (uint16_t error = FindFirst(pattern.c_str(), kAnyFile); error == 0; error = FindNext()) {
    journals.push_back(JoinPath(DirectoryOf(target), found.name));
  }
  const std::string wanted = FullOf(target);
  bool recovered = false;
  for (const std::string& journal : journals) {
    Plan plan;
    if (!ReadJournal(journal, plan) || FullOf(plan.target) != wanted) continue;
    Recover(plan);
    (void)Remove(journal);
    recovered = true;
  }
  return recovered;
}

}  // namespace board::dos
