// SPDX-License-Identifier: MIT
#include "program/run_log.h"

#include "files/dos_names.h"
#include "files/host_path.h"

namespace board {

// Builds the parts of a one-line log entry. RunLogLine escapes the path and the text but puts the
// program's name in as given. LoggedPath returns its path with control bytes still raw, so it
// relies on RunLogLine to escape them.
std::string EscapedForLog(std::string_view text) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, a byte such as 0xF0 would be negative and pass for a control byte.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      escaped += c;
    } else if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\r') {
      escaped += "\\r";
    } else if (c == '\t') {
      escaped += "\\t";
    } else if (byte == 0x1B) {
      escaped += "\\033";
    } else {
      escaped += "\\x";
      // The high half comes first, always as two digits: 0x07 becomes \x07.
      escaped += kHexDigits[byte >> 4];
      escaped += kHexDigits[byte & 0xF];
    }
  }
  return escaped;
}

std::string RunLogLine(std::string_view program, std::string_view path, std::string_view what) {
  std::string line(program);
  line += ": ";
  line += EscapedForLog(path);
  line += ": ";
  line += EscapedForLog(what);
  return line;
}

std::string LoggedPath(FileSystem& files, std::string_view dos_name) {
  const ResolvedName resolved = ResolveDosName(files, dos_name);
  if (resolved.status == NameStatus::kFound) {
    if (const SysResult<std::string> real = files.RealPath(resolved.path); real.ok()) {
      return real.value;
    }
  } else if (resolved.status == NameStatus::kNew) {
    const std::string_view path = resolved.path;
    if (const SysResult<std::string> directory = files.RealPath(DirectoryOf(path));
        directory.ok()) {
      return JoinPath(directory.value, path.substr(FileNameStart(path)));
    }
  }
  // Also reached when RealPath fails for a name that did resolve.
  return std::string(dos_name);
}

std::string Counted(int64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace board
