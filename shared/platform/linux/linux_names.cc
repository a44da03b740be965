// SPDX-License-Identifier: MIT
#include <algorithm>
#include <optional>
#include <vector>

#include "files/dos_errors.h"
#include "files/dos_names.h"
#include "files/host_path.h"

namespace board {

namespace {

constexpr char kSeparator = '/';

bool IsDotEntry(std::string_view component) { return component == "." || component == ".."; }

// Drops the final "." that means "no extension". A component of dots only, or one whose
// name ends in several dots, is left alone so that it can never turn into "." or "..".
std::string WithoutFinalDot(std::string_view name) {
  const size_t slash = name.rfind(kSeparator);
  const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  if (last.size() >= 2 && last.back() == '.' && last[last.size() - 2] != '.') {
    name.remove_suffix(1);
  }
  return std::string(name);
}

std::vector<std::string_view> Components(std::string_view name) {
  std::vector<std::string_view> components;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find(kSeparator, start);
    if (end == std::string_view::npos) end = name.size();
    if (end > start) components.push_back(name.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

enum class EntryKind { kAny, kDirectory };

bool IsDirectory(FileSystem& files, const std::string& path) {
  const SysResult<FileStatus> status = files.Status(path, LinkHandling::kFollow);
  return status.ok() && status.value.kind == FileKind::kDirectory;
}

// The entry of `directory` that `component` names: itself when it exists, else the first
// case-insensitive match in byte order. Only directories count when `kind` asks for one.
std::optional<std::string> FindEntry(FileSystem& files, const std::string& directory,
                                     std::string_view component, EntryKind kind) {
  const std::string exact = JoinPath(directory, component);
  if (kind == EntryKind::kDirectory ? IsDirectory(files, exact)
                                    : files.Status(exact, LinkHandling::kNoFollow).ok()) {
    return std::string(component);
  }
  SysResult<std::vector<std::string>> listing =
      files.ListDirectory(directory.empty() ? "." : directory);
  if (!listing.ok()) return std::nullopt;
  std::vector<std::string>& names = listing.value;
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (!EqualIgnoringCase(name, component)) continue;
    if (kind == EntryKind::kAny || IsDirectory(files, JoinPath(directory, name))) return name;
  }
  return std::nullopt;
}

}  // namespace

// Linux file names are case-sensitive, so each component is looked for as DOS emulators do.
ResolvedName ResolveDosName(FileSystem& files, std::string_view name) {
  const std::string wanted = WithoutFinalDot(name);
  if (wanted.empty()) return {wanted, NameStatus::kNew};
  const SysResult<FileStatus> exact = files.Status(wanted, LinkHandling::kNoFollow);
  // A look that failed for another reason than a missing name is left to the caller's own
  // look, which then fails too: a name that may exist must not pass for a new one.
  if (exact.ok() || (exact.error != dos::kFileNotFound && exact.error != dos::kPathNotFound)) {
    return {wanted, NameStatus::kFound};
  }

  const std::vector<std::string_view> components = Components(wanted);
  std::string path = wanted.front() == kSeparator ? std::string(1, kSeparator) : "";
  for (size_t i = 0; i < components.size(); ++i) {
    const std::string_view component = components[i];
    const bool last = i + 1 == components.size();
    if (IsDotEntry(component)) {
      path = JoinPath(path, component);
      if (last) {
        return {path,
                IsDirectory(files, path) ? NameStatus::kFound : NameStatus::kDirectoryMissing};
      }
      continue;
    }
    const std::optional<std::string> entry =
        FindEntry(files, path, component, last ? EntryKind::kAny : EntryKind::kDirectory);
    if (!entry) {
      if (last) return {JoinPath(path, component), NameStatus::kNew};
      return {wanted, NameStatus::kDirectoryMissing};
    }
    path = JoinPath(path, *entry);
  }
  return {path, NameStatus::kFound};
}

}  // namespace board
