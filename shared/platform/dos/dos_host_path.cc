// SPDX-License-Identifier: MIT
// Host paths as DOS writes them: backslashes (slashes too, as DOS takes both) and a drive
// letter with its colon.
#include "files/host_path.h"

namespace board {

namespace {

constexpr char kSeparator = '\\';

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Where the part after a drive letter begins.
size_t AfterDrive(std::string_view path) { return path.size() >= 2 && path[1] == ':' ? 2 : 0; }

size_t LastSeparator(std::string_view path) {
  for (size_t i = path.size(); i > AfterDrive(path); --i) {
    if (IsSeparator(path[i - 1])) return i - 1;
  }
  return std::string_view::npos;
}

}  // namespace

std::string DirectoryOf(std::string_view path) {
  const size_t drive = AfterDrive(path);
  const size_t separator = LastSeparator(path);
  if (separator == std::string_view::npos) {
    // "C:NAME" lies in the drive's current directory.
    return drive != 0 ? std::string(path.substr(0, drive)) : std::string(".");
  }
  // The root keeps its separator: "C:\NAME" lies in "C:\".
  if (separator == drive) return std::string(path.substr(0, drive + 1));
  return std::string(path.substr(0, separator));
}

std::string JoinPath(std::string_view directory, std::string_view name) {
  std::string joined(directory);
  if (!joined.empty() && !IsSeparator(joined.back()) && joined.back() != ':') {
    joined += kSeparator;
  }
  joined += name;
  return joined;
}

size_t FileNameStart(std::string_view path) {
  const size_t separator = LastSeparator(path);
  return separator == std::string_view::npos ? AfterDrive(path) : separator + 1;
}

bool HoldsPathSyntax(std::string_view text) {
  return text.find_first_of("\\/:") != std::string_view::npos;
}

std::string ShownName(std::string_view name) { return std::string(name); }

}  // namespace board
