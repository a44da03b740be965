// SPDX-License-Identifier: MIT
#include <string>

#include "files/dos_names.h"
#include "files/host_path.h"

namespace board {

namespace {

// Drops the final "." that means "no extension", unless the name ends in several dots or is
// dots only, so that it can never turn into "." or "..".
std::string WithoutFinalDot(std::string_view name) {
  const std::string_view last = name.substr(FileNameStart(name));
  if (last.size() >= 2 && last.back() == '.' && last[last.size() - 2] != '.') {
    name.remove_suffix(1);
  }
  return std::string(name);
}

}  // namespace

// Windows matches names without regard to case itself: the name is looked up as it is.
ResolvedName ResolveDosName(FileSystem& files, std::string_view name) {
  std::string wanted = WithoutFinalDot(name);
  if (wanted.empty()) return {wanted, NameStatus::kNew};
  if (files.StatusForKind(wanted, LinkHandling::kNoFollow).ok()) {
    return {wanted, NameStatus::kFound};
  }
  const SysResult<FileStatus> directory =
      files.StatusForKind(DirectoryOf(wanted), LinkHandling::kFollow);
  if (directory.ok() && directory.value.kind == FileKind::kDirectory) {
    return {wanted, NameStatus::kNew};
  }
  return {wanted, NameStatus::kDirectoryMissing};
}

}  // namespace board
