// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"

namespace board {

// The longest line of a scanned list that is read as a name: a longer one is longer than a
// path can be on any of the systems (PATH_MAX on Linux), so it names no upload.
inline constexpr size_t kLongestScannedLine = 4096;

// The file names of a scanned list, the uploads that passed the scan: each line's name without
// its directory part and the blanks around it, looked up without regard to ASCII case.
class ScannedNames {
 public:
  // How a reading of a list ended.
  enum class Reading { kRead, kUnreadable, kNotAFile, kTooManyNames };

  // Takes the names of the list's bytes, fed in pieces of any size; a Ctrl-Z ends its data.
  // Counts them alone while `counting`, else keeps them, at most the names and bytes counted.
  void Take(std::string_view bytes);
  // Ends the list: a last line without a line end counts too.
  void Finish();

  // Sorts the names kept, for Contains.
  void Sort();

  // True when the list names `name` (a file name), without regard to ASCII case.
  [[nodiscard]] bool Contains(std::string_view name) const;

  // How many lines were left out as longer than a path or a file name can be.
  [[nodiscard]] int64_t TooLong() const { return too_long_; }
  // How many names the list holds, each listed one counted as often as it is listed.
  [[nodiscard]] size_t Names() const { return starts_.size(); }

  // Reads the list at `path` (a host path) through `files`, in two passes, so that it takes no
  // more memory than its names need; at most `most_names` names, each of at most `longest_name`
  // bytes (a longer one is counted in TooLong). `error` receives the DOS error number of a
  // failed open or read.
  [[nodiscard]] Reading Read(FileSystem& files, const std::string& path, size_t most_names,
                             size_t longest_name, DosErrorNumber& error);

  // For tests and Read: starts a pass that counts (`counting`) or one that keeps what the
  // counting pass found room for.
  void StartPass(bool counting, size_t longest_name);

  // What the counting pass found.
  [[nodiscard]] size_t CountedNames() const { return counted_names_; }
  [[nodiscard]] size_t CountedBytes() const { return counted_bytes_; }

 private:
  void EndLine();
  // The name kept at `start` in names_.
  [[nodiscard]] std::string_view NameAt(uint32_t start) const;

  // Each name kept as its length in one byte and its bytes, upper-cased, one after another.
  std::string names_;
  // Where each name starts in names_; sorted by name after Sort.
  std::vector<uint32_t> starts_;
  // The line in hand: its name so far (behind the last separator), its length.
  std::string name_;
  size_t blanks_ = 0;  // blanks after the name so far, kept only if more of it follows
  size_t line_length_ = 0;
  bool name_too_long_ = false;
  bool ended_ = false;  // a Ctrl-Z was read
  bool counting_ = true;
  size_t longest_name_ = 255;
  size_t counted_names_ = 0;
  size_t counted_bytes_ = 0;
  int64_t too_long_ = 0;
};

// The file name an entry's first line gives: its first field, blanks in front left out.
[[nodiscard]] std::string_view EntryFileName(std::string_view line);

}  // namespace board
