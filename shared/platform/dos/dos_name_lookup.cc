// SPDX-License-Identifier: MIT
// DOS resolves names itself, without regard to case: a DOS name is looked up as it is.
#include <string>

#include "files/dos_errors.h"
#include "files/dos_names.h"

namespace board {

ResolvedName ResolveDosName(FileSystem& files, std::string_view name) {
  std::string wanted(name);
  // "UPDESC." is UPDESC, as DOS reads it; the dot goes so that every call sees one spelling.
  if (wanted.size() > 1 && wanted.back() == '.' && wanted[wanted.size() - 2] != '.') {
    wanted.pop_back();
  }
  if (wanted.empty()) return {wanted, NameStatus::kNew};
  const SysResult<FileStatus> status = files.Status(wanted, LinkHandling::kFollow);
  if (status.ok()) return {wanted, NameStatus::kFound};
  if (status.error == dos::kPathNotFound) return {wanted, NameStatus::kDirectoryMissing};
  return {wanted, NameStatus::kNew};
}

}  // namespace board
