// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/wide_steps.h"

namespace board {

// A running digest of the bytes read from a file from its start, so that a later read can
// tell whether those bytes are still the same. The same bytes give the same digest however
// they are split into reads.
class ReadDigest {
 public:
  // Adds the bytes that follow those already in.
  void Add(const char* data, size_t size);
  // A read found the end of the file.
  void MarkEnd() { reached_end_ = true; }
  // A Ctrl-Z was among the bytes: what follows it is no data.
  void MarkEndOfData() { end_of_data_ = true; }

  [[nodiscard]] int64_t Bytes() const { return bytes_; }
  [[nodiscard]] bool ReachedEnd() const { return reached_end_; }
  [[nodiscard]] bool SawEndOfData() const { return end_of_data_; }
  // Whether the bytes end in CR LF, where a line ends and another may follow.
  [[nodiscard]] bool EndsALine() const { return last_two_ == 0x0D0A; }
  // Whether `other` took in the same bytes.
  [[nodiscard]] bool SameBytes(const ReadDigest& other) const {
    return bytes_ == other.bytes_ && Value() == other.Value();
  }

 private:
  // Words go round the lanes in turn. Each lane keeps a sum of its words and a sum of what
  // that sum was after each word, folded, so that the order of the words counts too: only
  // additions, shifts and exclusive ors, which vector units do many lanes at a time.
  static constexpr size_t kLanes = kDigestLanes;

  [[nodiscard]] uint64_t Value() const;
  void Mix(uint64_t word);

  int64_t bytes_ = 0;
  uint64_t words_ = 0;  // whole words mixed in, the lane of the next one counted from them
  uint64_t sums_[kLanes] = {};
  uint64_t orders_[kLanes] = {};
  uint64_t pending_ = 0;  // bytes not yet a whole word, the first lowest
  unsigned pending_count_ = 0;
  uint16_t last_two_ = 0;
  bool reached_end_ = false;
  bool end_of_data_ = false;
};

}  // namespace board
