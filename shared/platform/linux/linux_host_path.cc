// SPDX-License-Identifier: MIT
#include "files/host_path.h"

namespace board {

namespace {

// Splits and joins paths purely as text around their slashes, without asking the file system
// whether anything exists.
constexpr char kSeparator = '/';

}  // namespace

std::string DirectoryOf(std::string_view path) {
  const size_t slash = path.rfind(kSeparator);
  if (slash == std::string_view::npos) return ".";
  // The root keeps its slash: "/DIR15" gives "/", where cutting at 0 would give an empty
  // directory.
  if (slash == 0) return std::string(1, kSeparator);
  return std::string(path.substr(0, slash));
}

std::string JoinPath(std::string_view directory, std::string_view name) {
  std::string joined(directory);
  // An empty directory gets no slash, or the relative "DIR15" would turn into "/DIR15" under the
  // root.
  if (!joined.empty() && joined.back() != kSeparator) joined += kSeparator;
  joined += name;
  return joined;
}

size_t FileNameStart(std::string_view path) {
  const size_t slash = path.rfind(kSeparator);
  return slash == std::string_view::npos ? 0 : slash + 1;
}

bool HoldsPathSyntax(std::string_view text) {
  // A backslash too: names written for DOS boards use it as their separator.
  return text.find_first_of("/\\") != std::string_view::npos;
}

std::string ShownName(std::string_view name) { return std::string(name); }

}  // namespace board
