// SPDX-License-Identifier: MIT
#pragma once

// The two replacements on DOS, which cannot rename over a file. Each writes a journal beside
// the files (the temporary's name with the extension JRN) before the first rename and
// removes it after the last, so that a machine stopped in between leaves a state that the
// next look at the target finishes or rolls back; nothing is removed before a complete,
// committed copy exists.
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"
#include "files/replacer.h"

namespace board::dos {

// The DOS calls the replacements make, behind a seam so that a test can refuse any of them
// as DOS would. Every answer is a DOS error number, kNone for success.
class ReplacementCalls {
 public:
  virtual ~ReplacementCalls() = default;
  // The attributes of a file (4300h).
  virtual SysResult<uint16_t> Attributes(const std::string& name) = 0;
  // Sets a file's attributes (4301h).
  virtual DosErrorNumber SetAttributes(const std::string& name, uint16_t attributes) = 0;
  // Deletes a file (41h).
  virtual DosErrorNumber Delete(const std::string& name) = 0;
  // Renames a file that no other has the name of (56h).
  virtual DosErrorNumber Rename(const std::string& from, const std::string& to) = 0;
  // Opens the file denying all others and closes it again (3Dh, 3Eh): with SHARE loaded DOS
  // refuses it while another program holds the file open.
  virtual DosErrorNumber OpenExclusively(const std::string& name) = 0;
  // The size and time a file has now (find-first).
  virtual SysResult<FileIdentity> Identity(const std::string& name) = 0;
  // Writes a small file whole and commits it to the disk (3Ch, 40h, 68h, 3Eh).
  virtual DosErrorNumber WriteCommitted(const std::string& name, std::string_view bytes) = 0;
  // The bytes of a small file.
  virtual SysResult<std::string> ReadSmall(const std::string& name) = 0;
  // The names of the files a pattern matches in its directory (4Eh, 4Fh).
  virtual std::vector<std::string> FindNames(const std::string& pattern) = 0;
  // The name DOS makes of a name (60h), for comparing two spellings of one file.
  virtual std::string FullName(const std::string& name) = 0;
};

// The calls on DOS itself.
[[nodiscard]] ReplacementCalls& DosReplacementCalls();

// The stamper's order: the temporary (complete and committed by the caller) takes the
// target's attributes; journal; the target renamed to the temporary's name with the
// extension OLD; the temporary renamed to the target (refused: the OLD file renamed back);
// the OLD file deleted; journal deleted.
[[nodiscard]] TemporaryResult ReplaceFileByTemporary(ReplacementCalls& calls,
                                                     const std::string& temporary,
                                                     const std::string& target);

// The listing's order: the identity checked; held open when an open that denies all others
// is refused (SHARE refuses it while a node has the listing open); journal; the old backup
// deleted; the listing renamed to the backup (refused: held); the copy renamed to the listing
// (refused: the backup renamed back); journal deleted.
[[nodiscard]] AttemptResult AttemptReplacement(ReplacementCalls& calls,
                                               const ReplacementPaths& paths,
                                               const FileIdentity& scanned);

// Finishes or rolls back every replacement of `target` that a journal in its directory shows
// stopped half-way: with the target there, the temporary goes (and the stamper's OLD file);
// without it, the temporary takes its name when it is there, else the kept original does.
// True when a journal was found.
[[nodiscard]] bool FinishReplacementsOf(ReplacementCalls& calls, const std::string& target);

}  // namespace board::dos
