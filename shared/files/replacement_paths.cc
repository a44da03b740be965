// SPDX-License-Identifier: MIT
#include "files/replacement_paths.h"

#include <string>

#include "files/dos_errors.h"
#include "files/dos_names.h"

namespace board {

// Resolves the DOS name first and follows symbolic links second, then adds the suffixes to the
// real path, so the working files are named beside the real file, not beside a link.
SysResult<ReplacementPaths> ReplacementPathsFor(FileSystem& files, std::string_view listing_name,
                                                std::string_view copy_suffix,
                                                std::string_view backup_suffix) {
  const ResolvedName resolved = ResolveDosName(files, listing_name);
  if (resolved.status != NameStatus::kFound) return {{}, dos::kFileNotFound};
  const SysResult<std::string> real = files.RealPath(resolved.path);
  if (!real.ok()) return {{}, real.error};
  ReplacementPaths paths;
  paths.listing = real.value;
  // A status other than kFound is no error here, as neither file need exist yet.
  paths.copy = ResolveDosName(files, real.value + std::string(copy_suffix)).path;
  paths.backup = ResolveDosName(files, real.value + std::string(backup_suffix)).path;
  return {std::move(paths), dos::kNone};
}

}  // namespace board
