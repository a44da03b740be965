// SPDX-License-Identifier: MIT
#include "program_prefix.h"

#include "dos_calls.h"
#include "far_memory.h"

namespace board::dos {

namespace {

// Reads the command tail and the environment through the program's prefix segment, byte by byte
// with PeekByte, because both lie outside the program's own segment. The results are counted
// bytes: neither reader puts a closing 0 into the caller's buffer.
constexpr uint16_t kTailLength = 0x80;
constexpr uint16_t kTailBytes = 0x81;
constexpr uint16_t kEnvironmentWord = 0x2C;
// The environment block is at most 32 KB.
constexpr uint16_t kEnvironmentLimit = 0x8000;

}  // namespace

size_t ReadCommandTail(char* out, size_t capacity) {
  const uint16_t segment = PrefixSegment();
  size_t length = PeekByte(segment, kTailLength);
  if (length > 127) length = 127;
  if (length > capacity) length = capacity;
  for (size_t i = 0; i < length; ++i) {
    out[i] = static_cast<char>(PeekByte(segment, static_cast<uint16_t>(kTailBytes + i)));
  }
  return length;
}

uint16_t EnvironmentSegment() { return PeekWord(PrefixSegment(), kEnvironmentWord); }

int ReadEnvironmentValue(const char* name, char* out, size_t capacity) {
  const uint16_t segment = EnvironmentSegment();
  uint16_t offset = 0;
  // Entries are NAME=value, each ended by a 0; an empty entry ends the block.
  while (offset < kEnvironmentLimit && PeekByte(segment, offset) != 0) {
    uint16_t at = offset;
    size_t matched = 0;
    while (name[matched] != 0 && PeekByte(segment, at) == static_cast<uint8_t>(name[matched])) {
      ++matched;
      ++at;
    }
    // The '=' must follow at once, so PATH does not match an entry PATHEXT=...: four letters
    // agree, then an E stands there.
    const bool found = name[matched] == 0 && PeekByte(segment, at) == '=';
    if (found) ++at;
    int length = 0;
    for (uint8_t byte = PeekByte(segment, at); byte != 0 && at < kEnvironmentLimit;
         byte = PeekByte(segment, ++at)) {
      // The count goes on past `capacity`, so a result above `capacity` tells the caller that the
      // value was cut.
      if (found && static_cast<size_t>(length) < capacity) out[length] = static_cast<char>(byte);
      ++length;
    }
    if (found) return length;
    // `at` stands on the entry's closing 0, so the next entry starts one byte on.
    offset = static_cast<uint16_t>(at + 1);
  }
  return -1;
}

}  // namespace board::dos
