// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace board {

// Host path syntax, implemented by each platform: its separators, roots and drive letters.

// The directory part of a path: "." when it names none, the root for a file in the root.
[[nodiscard]] std::string DirectoryOf(std::string_view path);

// `name` inside `directory` (an empty directory gives `name` alone).
[[nodiscard]] std::string JoinPath(std::string_view directory, std::string_view name);

// Where the last component of a path starts (0 when the path names no directory).
[[nodiscard]] size_t FileNameStart(std::string_view path);

// True when `text` holds a separator or other syntax that could lead to another directory.
[[nodiscard]] bool HoldsPathSyntax(std::string_view text);

// A host name or path as the screen shows it, in code page 437. Only for the eye: the files
// are always reached by the name itself. Where names are bytes (Linux, DOS) they are shown as
// they are; where they are characters (Windows), one the code page lacks is shown as "?".
[[nodiscard]] std::string ShownName(std::string_view name);

}  // namespace board
