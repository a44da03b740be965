// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

namespace board {

// How LeadingPlainLines goes through a text: counting every byte in wide steps (what vector
// units do fastest), or line by line, a search for each line's CR (what a 16-bit processor
// does fastest: one string instruction a line).
enum class PlainLineSearch { kWideSteps, kLineByLine };

// When the copy a scan makes is written: from its first line on, or only once it first
// differs from the file it copies (what came before then copied inside the system), so that
// a copy that stays the same is never written at all; that costs code a 64 KB segment has no
// room for.
enum class CopyStart { kFirstLine, kFirstChange };

// Sizes that depend on the memory a platform has, chosen by each platform.
struct Sizes {
  size_t channel_buffer;  // bytes a file channel reads ahead and holds back of writes
  // The most pieces one gathered write takes (FileSystem::WriteGathered); 0 where a write of
  // bytes copied together is cheaper than one per piece.
  size_t write_pieces;
  size_t line_piece;  // the most of a line a program holds at once, up to the buffer
  PlainLineSearch plain_line_search;
  CopyStart copy_start;
  size_t scanned_names;        // the most names a scanned list (--scanned) may hold
  size_t scanned_name_length;  // the longest file name of a scanned list, in bytes
};

// The sizes of the platform the program runs on.
[[nodiscard]] const Sizes& PlatformSizes();

// Whether the platform's displays write log lines at all (DOS's never do): where they do not,
// the programs word none, which keeps that code out of a build with little room for code.
[[nodiscard]] bool PlatformWritesLogLines();

}  // namespace board
