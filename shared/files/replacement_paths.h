// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include "files/file_system.h"
#include "files/replacer.h"

namespace board {

// The paths for replacing the listing of a DOS name, the copy and the backup named by the
// listing's path and a suffix. A listing named through symbolic links is replaced where they
// point, so that a link stays a link. Fails (kFileNotFound, or the platform's error) when
// the listing cannot be found. The replacement itself is Replacer::AttemptReplacement.
[[nodiscard]] SysResult<ReplacementPaths> ReplacementPathsFor(FileSystem& files,
                                                              std::string_view listing_name,
                                                              std::string_view copy_suffix,
                                                              std::string_view backup_suffix);

}  // namespace board
