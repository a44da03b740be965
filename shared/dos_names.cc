#include "dos_names.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace board {

namespace {

char UpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  }
  return true;
}

bool IsDotEntry(std::string_view component) { return component == "." || component == ".."; }

// Drops the final "." that means "no extension". A component of dots only, or one whose
// name ends in several dots, is left alone so that it can never turn into "." or "..".
std::string WithoutFinalDot(std::string_view name) {
  const size_t slash = name.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  if (last.size() >= 2 && last.back() == '.' && last[last.size() - 2] != '.') {
    name.remove_suffix(1);
  }
  return std::string(name);
}

std::vector<std::string_view> Components(std::string_view name) {
  std::vector<std::string_view> components;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    if (end > start) components.push_back(name.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

std::string Join(const std::string& directory, std::string_view component) {
  if (directory.empty()) return std::string(component);
  if (directory.back() == '/') return directory + std::string(component);
  return directory + "/" + std::string(component);
}

enum class EntryKind { kAny, kDirectory };

bool IsDirectory(FileSystem& files, const std::string& path) {
  const SysResult<FileStatus> status = files.Status(path, LinkHandling::kFollow);
  return status.ok() && status.value.kind == FileKind::kDirectory;
}

// The entry of `directory` that `component` names: itself when it exists, else the first
// case-insensitive match in byte order. Only directories count when `kind` asks for one.
std::optional<std::string> FindEntry(FileSystem& files, const std::string& directory,
                                     std::string_view component, EntryKind kind) {
  const std::string exact = Join(directory, component);
  if (kind == EntryKind::kDirectory ? IsDirectory(files, exact)
                                    : files.Status(exact, LinkHandling::kNoFollow).ok()) {
    return std::string(component);
  }
  SysResult<std::vector<std::string>> listing =
      files.ListDirectory(directory.empty() ? "." : directory);
  if (!listing.ok()) return std::nullopt;
  std::vector<std::string>& names = listing.value;
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (!EqualIgnoringCase(name, component)) continue;
    if (kind == EntryKind::kAny || IsDirectory(files, Join(directory, name))) return name;
  }
  return std::nullopt;
}

// Matches without the DOS rule for a final ".*": ? one character, * any run.
bool MatchesPlainPattern(std::string_view pattern, std::string_view name) {
  size_t p = 0;
  size_t n = 0;
  size_t star = std::string_view::npos;
  size_t resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || UpperChar(pattern[p]) == UpperChar(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

ResolvedName ResolveDosName(FileSystem& files, std::string_view name) {
  const std::string wanted = WithoutFinalDot(name);
  if (wanted.empty()) return {wanted, NameStatus::kNew};
  if (files.Status(wanted, LinkHandling::kNoFollow).ok()) return {wanted, NameStatus::kFound};

  const std::vector<std::string_view> components = Components(wanted);
  std::string path = wanted.front() == '/' ? "/" : "";
  for (size_t i = 0; i < components.size(); ++i) {
    const std::string_view component = components[i];
    const bool last = i + 1 == components.size();
    if (IsDotEntry(component)) {
      path = Join(path, component);
      if (last) {
        return {path,
                IsDirectory(files, path) ? NameStatus::kFound : NameStatus::kDirectoryMissing};
      }
      continue;
    }
    const std::optional<std::string> entry =
        FindEntry(files, path, component, last ? EntryKind::kAny : EntryKind::kDirectory);
    if (!entry) {
      if (last) return {Join(path, component), NameStatus::kNew};
      return {wanted, NameStatus::kDirectoryMissing};
    }
    path = Join(path, *entry);
  }
  return {path, NameStatus::kFound};
}

bool MatchesDosPattern(std::string_view pattern, std::string_view name) {
  if (MatchesPlainPattern(pattern, name)) return true;
  // As DOS does, "NAME.*" also finds NAME without an extension, and "*.*" every name.
  constexpr std::string_view kAnyExtension = ".*";
  if (pattern.size() >= kAnyExtension.size() && pattern.ends_with(kAnyExtension) &&
      name.find('.') == std::string_view::npos) {
    return MatchesPlainPattern(pattern.substr(0, pattern.size() - kAnyExtension.size()), name);
  }
  return false;
}

bool HasWildcard(std::string_view name) {
  return name.find_first_of("?*") != std::string_view::npos;
}

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperChar(c);
  return upper;
}

}  // namespace board
