// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

namespace board {

// What the file system of a scratch directory has: no symbolic links for a test to make
// (wine has none, Windows needs a privilege), no POSIX modes, names without regard to case.
inline constexpr bool kScratchHasSymbolicLinks = false;
inline constexpr bool kScratchHasPosixModes = false;
inline constexpr bool kScratchNamesAreCaseSensitive = false;

// A fresh directory of a test's own in the temporary directory, removed with all it holds at
// the end.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(std::string_view name) {
    // No header of the system here: windows.h would rename members such as DeleteFile.
    std::random_device random;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 1000; ++attempt) {
      const std::string leaf = std::string(name) + "." + std::to_string(random());
      std::error_code error;
      if (std::filesystem::create_directory(base / leaf, error)) {
        path_ = base / leaf;
        return;
      }
    }
    std::fputs("no scratch directory could be made\n", stderr);
    std::abort();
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
