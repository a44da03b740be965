// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/file_system.h"

namespace board {

// The exit code of a run that may succeed later: a listing still held, or in use by another
// run (EX_TEMPFAIL).
inline constexpr int kTryAgainLaterExitCode = 75;

// `text` with every control byte written out C-style (\n, \033, \x7f), so that a name cannot
// end a log line early or reach the terminal that shows the log.
[[nodiscard]] std::string EscapedForLog(std::string_view text);

// The line a log keeps of a run: "program: path: what happened", its path and text escaped
// (EscapedForLog).
[[nodiscard]] std::string RunLogLine(std::string_view program, std::string_view path,
                                     std::string_view what);

// The full path a DOS name stands for, for a log: the real file's path where it exists, the
// real directory's path and the name where only the directory exists, else the name.
[[nodiscard]] std::string LoggedPath(FileSystem& files, std::string_view dos_name);

// "1 warning", "3 warnings": a count and its noun, `one` for a count of one, else `many`.
[[nodiscard]] std::string Counted(int64_t count, std::string_view one, std::string_view many);

}  // namespace board
