// SPDX-License-Identifier: MIT
#include "free_list_heap.h"

#include <cstdint>
#include <new>

namespace board::dos {

namespace {

// Serves allocations from one area by keeping its free blocks in a list sorted by address, with
// each list node stored in the free block itself. Reset must come first, as the list is empty
// until then. Sizes are whole granules, and a block in use keeps its size in its header, which
// Free relies on.
constexpr size_t RoundUp(size_t value, size_t granule) {
  return (value + granule - 1) / granule * granule;
}

}  // namespace

void FreeListHeap::Reset(void* begin, size_t size) {
  first_free_ = nullptr;
  in_use_ = 0;
  peak_use_ = 0;
  const auto start = reinterpret_cast<uintptr_t>(begin);
  const uintptr_t aligned = RoundUp(start, kGranule);
  if (size < aligned - start) return;
  const size_t usable = (size - (aligned - start)) / kGranule * kGranule;
  // The smallest block is a header and one granule of content.
  if (usable < 2 * kGranule) return;
  first_free_ = new (static_cast<char*>(begin) + (aligned - start)) FreeBlock{usable, nullptr};
}

void* FreeListHeap::Allocate(size_t size) {
  if (size > SIZE_MAX - 2 * kGranule) return nullptr;
  // With 4-byte pointers a granule is 8 bytes: a request for 13 needs 21 with its header, rounded
  // up to 24.
  const size_t needed = RoundUp((size == 0 ? 1 : size) + kGranule, kGranule);
  FreeBlock** link = &first_free_;
  for (FreeBlock* block = first_free_; block != nullptr; link = &block->next, block = block->next) {
    if (block->size < needed) continue;
    // A remainder too small for a header and some bytes stays part of this block.
    if (block->size - needed >= 2 * kGranule) {
      auto* rest = new (reinterpret_cast<char*>(block) + needed)
          FreeBlock{block->size - needed, block->next};
      block->size = needed;
      *link = rest;
    } else {
      *link = block->next;
    }
    // Counts the block's real size, which may exceed `needed`, as Free subtracts that same size.
    in_use_ += block->size;
    if (in_use_ > peak_use_) peak_use_ = in_use_;
    return reinterpret_cast<char*>(block) + kGranule;
  }
  return nullptr;
}

void FreeListHeap::Free(void* pointer) {
  if (pointer == nullptr) return;
  auto* block = reinterpret_cast<FreeBlock*>(static_cast<char*>(pointer) - kGranule);
  in_use_ -= block->size;
  FreeBlock* before = nullptr;
  FreeBlock* after = first_free_;
  while (after != nullptr && after < block) {
    before = after;
    after = after->next;
  }
  block->next = after;
  // Joining the block after comes first, so that the join with the block before takes in all
  // three.
  if (after != nullptr &&
      reinterpret_cast<char*>(block) + block->size == reinterpret_cast<char*>(after)) {
    block->size += after->size;
    block->next = after->next;
  }
  if (before == nullptr) {
    first_free_ = block;
  } else if (reinterpret_cast<char*>(before) + before->size == reinterpret_cast<char*>(block)) {
    before->size += block->size;
    before->next = block->next;
  } else {
    before->next = block;
  }
}

size_t FreeListHeap::FreeBytes() const {
  size_t total = 0;
  for (const FreeBlock* block = first_free_; block != nullptr; block = block->next) {
    total += block->size;
  }
  return total;
}

size_t FreeListHeap::LargestAllocation() const {
  size_t largest = 0;
  for (const FreeBlock* block = first_free_; block != nullptr; block = block->next) {
    if (block->size > largest) largest = block->size;
  }
  return largest == 0 ? 0 : largest - kGranule;
}

}  // namespace board::dos
