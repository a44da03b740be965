// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string_view>

#include "files/dos_errors.h"
#include "files/file_system.h"

namespace board {

// The whole-file operations with their own error model: each clears DosError when it starts
// and sets it (a code of the DOS error table) when it fails.
class FileHelpers {
 public:
  explicit FileHelpers(FileSystem& files);

  // -1 when a file (not a directory) of the DOS name exists; ? and * are honoured.
  [[nodiscard]] int FileExists(std::string_view name);
  // Deletes a file.
  void DeleteFile(std::string_view name);
  // Renames a file; refused when the new name exists.
  // Stays though ReplaceListing took its step: the cleaner's steps are told in this operation.
  void RenameFile(std::string_view old_name, std::string_view new_name);
  // -1 when the last helper call failed, else 0.
  // Stays with RenameFile: the cleaner's steps test it after each rename.
  [[nodiscard]] int DosErrorFlag() const { return dos_error_ != DosTableCode::kNone ? -1 : 0; }
  // The code of the last helper call, kNone (0) for success.
  [[nodiscard]] DosTableCode DosError() const { return dos_error_; }
  // The DOS error number behind DosError(), kNone for success.
  [[nodiscard]] DosErrorNumber ErrorNumber() const { return error_number_; }
  // Whether the last helper call failed for another reason than a missing file or directory:
  // a look that could not be made says nothing about whether the file is there.
  [[nodiscard]] bool LookFailed() const;

 private:
  int NamedFileExists(std::string_view name);
  int MatchingFileExists(std::string_view name, size_t name_start);
  bool NameIsValid(std::string_view name);
  void Fail(DosErrorNumber dos_error_number);

  FileSystem& files_;
  DosTableCode dos_error_ = DosTableCode::kNone;
  DosErrorNumber error_number_ = DosErrorNumber::kNone;
};

}  // namespace board
