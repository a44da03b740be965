// SPDX-License-Identifier: MIT
#include "files/dos_names.h"

#include "files/dos_errors.h"

namespace board {

namespace {

// Folds a to z only and ignores the locale, so bytes from 0x80 up compare exactly.
char UpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Matches without the DOS rule for a final ".*": ? one character, * any run.
bool MatchesPlainPattern(std::string_view pattern, std::string_view name) {
  size_t p = 0;
  size_t n = 0;
  size_t star = std::string_view::npos;
  size_t resume = 0;
  while (n < name.size()) {
    // Tested before the literal comparison, so that a * in the pattern stays a wildcard even where
    // the name holds a * too. It first stands for an empty run, with resume marking where that run
    // ends.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || UpperChar(pattern[p]) == UpperChar(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // On a mismatch the latest * takes one more character and matching restarts behind it. With
      // "a*b" and "abb", the first b uses up the pattern, so the * takes it and the second b
      // matches.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The name is used up here, so what is left of the pattern may only be stars, which match
  // nothing.
  return p == pattern.size();
}

}  // namespace

DosErrorNumber RenameDosName(FileSystem& files, std::string_view old_name,
                             std::string_view new_name) {
  const ResolvedName from = ResolveDosName(files, old_name);
  if (from.status != NameStatus::kFound) {
    // kNew means that the directory exists but the file does not, which for the old name is a
    // missing file.
    return from.status == NameStatus::kNew ? dos::kFileNotFound : dos::kPathNotFound;
  }
  const ResolvedName to = ResolveDosName(files, new_name);
  if (to.status != NameStatus::kNew) {
    return to.status == NameStatus::kFound ? dos::kRenameTarget : dos::kPathNotFound;
  }
  // kRenameTarget also when the new name was made after the look-up above.
  return files.Rename(from.path, to.path, RenameMode::kNoReplace);
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  }
  return true;
}

bool MatchesDosPattern(std::string_view pattern, std::string_view name) {
  if (MatchesPlainPattern(pattern, name)) return true;
  // As DOS does, "NAME.*" also finds NAME without an extension, and "*.*" every name.
  constexpr std::string_view kAnyExtension = ".*";
  if (pattern.size() >= kAnyExtension.size() && pattern.ends_with(kAnyExtension) &&
      name.find('.') == std::string_view::npos) {
    // Only names without a dot get here, so "UPDESC.*" is tried as "UPDESC" and finds "updesc" but
    // not "UPDESCX".
    return MatchesPlainPattern(pattern.substr(0, pattern.size() - kAnyExtension.size()), name);
  }
  return false;
}

bool FitsDosName(std::string_view name) {
  if (name == "." || name == "..") return true;
  // Splitting at the first dot leaves a second one in the extension, where the character check
  // refuses it: "A.B.C" has the extension "B.C", which is short enough but holds a dot.
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
  for (const std::string_view part : {base, extension}) {
    for (const char c : part) {
      // Without the cast, bytes from 0x80 up would be negative where char is signed, and would be
      // refused as control characters.
      if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F ||
          std::string_view("\"+,./:;<=>[\\]|").find(c) != std::string_view::npos) {
        return false;
      }
    }
  }
  return true;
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
