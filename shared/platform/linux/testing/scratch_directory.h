// SPDX-License-Identifier: MIT
#pragma once

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace board {

// What the file system of a scratch directory has, so that a portable test of a behaviour
// that only some platforms have skips itself elsewhere.
inline constexpr bool kScratchHasSymbolicLinks = true;
inline constexpr bool kScratchHasPosixModes = true;
inline constexpr bool kScratchNamesAreCaseSensitive = true;

// A fresh directory of a test's own under /tmp, removed with all it holds at the end.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(std::string_view name) {
    std::string pattern = "/tmp/" + std::string(name) + ".XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      perror("mkdtemp");
      abort();
    }
    path_ = pattern;
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  // Where the directory is.
  [[nodiscard]] const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace board
