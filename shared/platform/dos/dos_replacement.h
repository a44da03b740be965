#pragma once

// The two replacements on DOS, which cannot rename over a file. Each writes a journal beside
// the files (the temporary's name with the extension JRN) before the first rename and
// removes it after the last, so that a machine stopped in between leaves a state that the
// next look at the target finishes or rolls back; nothing is removed before a complete,
// committed copy exists.
#include <string>

#include "file_system.h"

namespace board::dos {

class DosFileSystem;

// The stamper's order: the temporary (complete and committed by the caller) takes the
// target's attributes; journal; the target renamed to the temporary's name with the
// extension OLD; the temporary renamed to the target (refused: the OLD file renamed back);
// the OLD file deleted; journal deleted.
[[nodiscard]] TemporaryResult ReplaceFileByTemporary(DosFileSystem& files,
                                                     const std::string& temporary,
                                                     const std::string& target);

// The listing's order: the identity checked; held open when an open that denies all others
// is refused (SHARE refuses it while a node has the listing open); journal; the old backup
// deleted; the listing renamed to the backup (refused: held); the copy renamed to the listing
// (refused: the backup renamed back); journal deleted.
[[nodiscard]] ReplaceResult SwapListing(DosFileSystem& files, const SwapPaths& paths,
                                        const FileIdentity& scanned);

// Finishes or rolls back every replacement of `target` that a journal in its directory shows
// stopped half-way: with the target there, the temporary goes (and the stamper's OLD file);
// without it, the temporary takes its name when it is there, else the kept original does.
// True when a journal was found.
[[nodiscard]] bool FinishReplacementsOf(const std::string& target);

}  // namespace board::dos
