// SPDX-License-Identifier: MIT
#pragma once

#include "files/file_system.h"
#include "files/replacer.h"
#include "windows_calls.h"

namespace board {

// The attributes a file passes on to the file that takes its place.
inline constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                         FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

// One attempt to put the cleaned copy in the listing's place, keeping the old listing as the
// backup (FileSystem::AttemptReplacement on Windows). The listing is held open denying others
// reading and writing from the check of its identity through the backup; the copy takes
// its name through its own handle while that hold lasts where the system can (Windows 10,
// NTFS); elsewhere the hold ends just before the copy is renamed over it, and a write that
// came in between is found on the old listing afterwards: the old listing is put back and
// the answer is kListingChanged, so that the write is scanned too. Where a node has the new
// listing open by then, so that it cannot go back, what was appended to the old one is
// appended to the new one as it is, and the replacement stands. Answers DOS error numbers.
[[nodiscard]] AttemptResult AttemptReplacement(WindowsCalls& calls, const ReplacementPaths& paths,
                                               const FileIdentity& scanned);

}  // namespace board
