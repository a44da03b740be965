// SPDX-License-Identifier: MIT
#include "read_digest.h"

#include <cstring>

namespace board {

void ReadDigest::Mix(uint64_t word) {
  value_ = (value_ ^ word) * 0xFF51AFD7ED558CCDu;
  value_ ^= value_ >> 29;
}

void ReadDigest::Add(const char* data, size_t size) {
  if (size == 0) return;
  bytes_ += static_cast<int64_t>(size);
  last_two_ = static_cast<uint16_t>(size >= 2 ? (static_cast<uint8_t>(data[size - 2]) << 8) |
                                                    static_cast<uint8_t>(data[size - 1])
                                              : ((last_two_ << 8) | static_cast<uint8_t>(data[0])));
  size_t at = 0;
  // A word at a time once the bytes of the last read are a whole word: eight times fewer steps.
  while (at < size && pending_count_ != 0) {
    pending_ |= static_cast<uint64_t>(static_cast<uint8_t>(data[at++])) << (8 * pending_count_);
    if (++pending_count_ == 8) {
      Mix(pending_);
      pending_ = 0;
      pending_count_ = 0;
    }
  }
  // One load a word (the machines are little-endian, as the bytes are gathered above), which
  // a 16-bit compiler does not make of a loop over the bytes.
  for (; at + 8 <= size; at += 8) {
    uint64_t word;
    std::memcpy(&word, data + at, sizeof word);
    Mix(word);
  }
  for (; at < size; ++at) {
    pending_ |= static_cast<uint64_t>(static_cast<uint8_t>(data[at])) << (8 * pending_count_);
    ++pending_count_;
  }
}

uint64_t ReadDigest::Value() const {
  uint64_t value = value_;
  if (pending_count_ != 0) {
    value =
        (value ^ pending_ ^ (static_cast<uint64_t>(pending_count_) << 59)) * 0xC4CEB9FE1A85EC53u;
  }
  return value;
}

}  // namespace board
