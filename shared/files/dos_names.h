// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include "files/file_system.h"

namespace board {

// How a DOS name was found on a case-sensitive file system.
enum class NameStatus {
  kFound,             // `path` names an existing entry
  kNew,               // the directory exists; `path` is the name as given inside it
  kDirectoryMissing,  // a directory on the way does not exist
};

// A DOS name turned into a host path.
struct ResolvedName {
  std::string path;
  NameStatus status = NameStatus::kNew;
};

// Finds the host path a DOS name means, implemented by each platform: on a case-sensitive
// file system the name exactly when it exists, otherwise each component matched without
// regard to case, as DOS emulators do for their drives; where the system resolves names
// itself, the name as given. A final "." means no extension ("UPDESC." names UPDESC).
[[nodiscard]] ResolvedName ResolveDosName(FileSystem& files, std::string_view name);

// Renames the file the DOS name `old_name` means to `new_name`, never over an existing file:
// dos::kNone, or the DOS error number of the refusal (dos::kRenameTarget where the new name
// exists).
[[nodiscard]] DosErrorNumber RenameDosName(FileSystem& files, std::string_view old_name,
                                           std::string_view new_name);

// True when two names are equal without regard to ASCII case.
[[nodiscard]] bool EqualIgnoringCase(std::string_view a, std::string_view b);

// True when `name` matches the DOS pattern (? one character, * any run), ignoring case.
[[nodiscard]] bool MatchesDosPattern(std::string_view pattern, std::string_view name);

// True when DOS can hold the file name `name` (one component) as it is: up to 8 characters,
// a dot and up to 3 more, none DOS refuses in names. "." and ".." fit, and so do wildcards,
// which patterns are judged by elsewhere. DOS cuts a longer name to fit, so that it names
// another file.
[[nodiscard]] bool FitsDosName(std::string_view name);

// True when a component holds a DOS wildcard.
[[nodiscard]] bool HasWildcard(std::string_view name);

// ASCII upper-casing, as DOS compares names.
[[nodiscard]] std::string UpperAscii(std::string_view text);

}  // namespace board
