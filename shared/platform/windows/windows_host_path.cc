// SPDX-License-Identifier: MIT
#include "files/host_path.h"

#include "windows_text.h"

namespace board {

namespace {

// Splits and joins paths by their text alone, without asking the file system. RootLength tells how
// much of the front must stay whole, and DirectoryOf and FileNameStart both compare the last
// separator with it, so they agree on where the name begins. Slashes already in a path stay as
// written.
constexpr char kSeparator = '\\';

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The length of the root a path starts with: "C:\" 3, "C:" 2, "\" 1, "\\server\share\" all
// of it (a share's root cannot be left), else 0.
size_t RootLength(std::string_view path) {
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    size_t position = 2;
    // Each pass steps over one part and the separator after it: "\\SERVER\BBS\DIR15" moves from 2
    // to 9 to 13.
    for (int part = 0; part < 2 && position <= path.size(); ++part) {
      while (position < path.size() && !IsSeparator(path[position])) ++position;
      if (position < path.size()) ++position;
    }
    return position;
  }
  if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':') {
    return path.size() >= 3 && IsSeparator(path[2]) ? 3 : 2;
  }
  return !path.empty() && IsSeparator(path[0]) ? 1 : 0;
}

size_t LastSeparator(std::string_view path) { return path.find_last_of("\\/"); }

}  // namespace

std::string DirectoryOf(std::string_view path) {
  const size_t root = RootLength(path);
  const size_t separator = LastSeparator(path);
  // A separator inside the root must not be cut off: "C:\DIR15" has its last one at 2 and a root
  // of 3, giving "C:\".
  if (separator == std::string_view::npos || separator < root) {
    return root > 0 ? std::string(path.substr(0, root)) : ".";
  }
  if (separator + 1 == root) return std::string(path.substr(0, root));
  return std::string(path.substr(0, separator));
}

std::string JoinPath(std::string_view directory, std::string_view name) {
  std::string joined(directory);
  // "C:" names the drive's current directory: "C:NAME" is inside it.
  const bool drive_only = joined.size() == 2 && RootLength(joined) == 2;
  // An empty directory gets no separator, which would make a relative name start at the drive's
  // root.
  if (!joined.empty() && !IsSeparator(joined.back()) && !drive_only) joined += kSeparator;
  joined += name;
  return joined;
}

size_t FileNameStart(std::string_view path) {
  const size_t root = RootLength(path);
  const size_t separator = LastSeparator(path);
  if (separator == std::string_view::npos || separator < root) return root;
  // A path ending in a separator gives its own size, an empty name.
  return separator + 1;
}

bool HoldsPathSyntax(std::string_view text) {
  return text.find_first_of("/\\:") != std::string_view::npos;
}

std::string ShownName(std::string_view name) { return Cp437FromBytes(name); }

}  // namespace board
