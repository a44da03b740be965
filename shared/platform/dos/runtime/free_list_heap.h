// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

namespace board::dos {

// A first-fit heap over one fixed area: freed blocks go back to an address-ordered list and
// merge with their neighbours, so that string churn does not use the area up.
class FreeListHeap {
 public:
  // The size of the header in front of each block and the alignment of every block.
  static constexpr size_t kGranule = 2 * sizeof(void*);

  // Takes the bytes [begin, begin + size) as the heap's whole space; forgets earlier blocks.
  void Reset(void* begin, size_t size);
  // A block of at least `size` bytes, aligned to kGranule; nullptr when none is free.
  [[nodiscard]] void* Allocate(size_t size);
  // Gives a block from Allocate back; nullptr is ignored.
  void Free(void* pointer);
  // The free bytes, headers included.
  [[nodiscard]] size_t FreeBytes() const;
  // The largest size that Allocate can give now.
  [[nodiscard]] size_t LargestAllocation() const;
  // The most bytes that were allocated at one time since Reset, headers included.
  [[nodiscard]] size_t PeakUse() const { return peak_use_; }

 private:
  struct FreeBlock {
    size_t size;  // the whole block, header included
    FreeBlock* next;
  };

  FreeBlock* first_free_ = nullptr;
  size_t in_use_ = 0;
  size_t peak_use_ = 0;
};

}  // namespace board::dos
