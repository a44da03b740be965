// SPDX-License-Identifier: MIT
#include "files/read_digest.h"

#include <cstring>

#include "files/wide_steps.h"

namespace board {

namespace {

// A strong mix of two words, for the few steps that end a digest.
uint64_t Mixed(uint64_t value, uint64_t word) {
  value = (value ^ word) * 0xFF51AFD7ED558CCDu;
  return value ^ (value >> 29);
}

// The eight bytes at `data` as one word, in the machine's byte order: digests are compared
// within a run only.
uint64_t WordAt(const char* data) {
  uint64_t word;
  std::memcpy(&word, data, sizeof word);
  return word;
}

}  // namespace

void ReadDigest::Mix(uint64_t word) {
  const size_t lane = words_ % kLanes;
  wide::DigestStep(sums_[lane], orders_[lane], word);
  ++words_;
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
  while (words_ % kLanes != 0 && at + 8 <= size) {
    Mix(WordAt(data + at));
    at += 8;
  }
  // A word for each lane at a time, in the processor's widest steps where it has them.
  const size_t blocks = (size - at) / (8 * kLanes);
  if (blocks > 0) {
    if (const WideSteps* steps = PlatformWideSteps()) {
      steps->digest_blocks(data + at, blocks, sums_, orders_);
    } else {
      wide::DigestBlocks(data + at, blocks, sums_, orders_);
    }
    at += blocks * 8 * kLanes;
    words_ += blocks * kLanes;
  }
  for (; at + 8 <= size; at += 8) Mix(WordAt(data + at));
  for (; at < size; ++at) {
    pending_ |= static_cast<uint64_t>(static_cast<uint8_t>(data[at])) << (8 * pending_count_);
    ++pending_count_;
  }
}

uint64_t ReadDigest::Value() const {
  uint64_t value = 0x9E3779B97F4A7C15u;
  for (size_t lane = 0; lane < kLanes; ++lane) {
    value = Mixed(Mixed(value, sums_[lane]), orders_[lane]);
  }
  if (pending_count_ != 0) {
    value =
        (value ^ pending_ ^ (static_cast<uint64_t>(pending_count_) << 59)) * 0xC4CEB9FE1A85EC53u;
  }
  return value;
}

}  // namespace board
