// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace board {

// The bytes read ahead of a file, held until the program reads them: Have() bytes from
// Offset() on, taken from the front, and room behind them for the next read ahead.
class ReadAheadBlock {
 public:
  // Where in the file the bytes held start.
  [[nodiscard]] int64_t Offset() const { return offset_; }
  // How many bytes are held.
  [[nodiscard]] size_t Have() const { return have_; }
  // Where the next read ahead puts its bytes: right behind those held.
  [[nodiscard]] char* End() { return block_.get() + have_; }

  // Holds nothing, the next byte of the file being the one at `offset`.
  void StartAt(int64_t offset) {
    offset_ = offset;
    have_ = 0;
  }
  // Makes room for `size` bytes in all, keeping those held.
  void Reserve(size_t size) {
    if (size <= capacity_) return;
    auto larger = std::make_unique_for_overwrite<char[]>(size);
    if (have_ > 0) std::memcpy(larger.get(), block_.get(), have_);
    block_ = std::move(larger);
    capacity_ = size;
  }
  // Counts `bytes` read to End() as held.
  void Added(size_t bytes) { have_ += bytes; }
  // Moves up to `size` bytes held to `out`, from the front; returns how many.
  size_t Take(char* out, size_t size) {
    const size_t taken = size < have_ ? size : have_;
    if (taken == 0) return 0;
    std::memcpy(out, block_.get(), taken);
    std::memmove(block_.get(), block_.get() + taken, have_ - taken);
    have_ -= taken;
    offset_ += static_cast<int64_t>(taken);
    return taken;
  }
  // Counts `bytes` the program read past the block itself, none of them held.
  void Passed(size_t bytes) { offset_ += static_cast<int64_t>(bytes); }

 private:
  std::unique_ptr<char[]> block_;
  size_t capacity_ = 0;
  int64_t offset_ = 0;
  size_t have_ = 0;
};

}  // namespace board
