// SPDX-License-Identifier: MIT
#include "windows_command_line.h"

#include "windows_text.h"

namespace board {

std::vector<std::string> ArgumentsOf(const wchar_t* line) {
  std::vector<std::string> arguments;
  if (line == nullptr) return arguments;
  // The program's name: quoted or up to the first blank, with no escapes.
  if (*line == L'"') {
    ++line;
    while (*line != L'\0' && *line != L'"') ++line;
    if (*line == L'"') ++line;
  } else {
    while (*line != L'\0' && *line != L' ' && *line != L'\t') ++line;
  }
  for (;;) {
    while (*line == L' ' || *line == L'\t') ++line;
    if (*line == L'\0') break;
    std::wstring word;
    bool quoted = false;
    while (*line != L'\0' && (quoted || (*line != L' ' && *line != L'\t'))) {
      size_t backslashes = 0;
      while (*line == L'\\') {
        ++backslashes;
        ++line;
      }
      if (*line == L'"') {
        // 2n backslashes and a quote: n backslashes and the quote toggles; 2n+1: a quote.
        word.append(backslashes / 2, L'\\');
        if (backslashes % 2 == 1) {
          word += L'"';
        } else if (quoted && line[1] == L'"') {
          word += L'"';
          ++line;
        } else {
          quoted = !quoted;
        }
        ++line;
      } else {
        word.append(backslashes, L'\\');
        if (*line != L'\0' && (quoted || (*line != L' ' && *line != L'\t'))) word += *line++;
      }
    }
    arguments.push_back(BytesFromWide(word));
  }
  return arguments;
}

}  // namespace board
