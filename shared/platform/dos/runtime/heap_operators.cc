// SPDX-License-Identifier: MIT
// The program's heap, the free-list heap over the memory between bss and the stack, behind
// every form of operator new and delete.
#include <cstdint>
#include <new>

#include "free_list_heap.h"
#include "runtime.h"

extern "C" {
extern char __heap_start[];
extern char com_stack_reserve[];
}

namespace board::dos {

namespace {

FreeListHeap heap;
// The stack's room below the stack at start, painted so that its deepest use shows.
constexpr unsigned char kStackPaint = 0x5A;
uintptr_t stack_room_start = 0;
uintptr_t stack_top = 0;

void* AllocateOrFail(size_t size) {
  void* block = heap.Allocate(size);
  if (block == nullptr) FailProgram("Out of memory");
  return block;
}

void CheckAlignment(std::align_val_t alignment) {
  if (static_cast<size_t>(alignment) > FreeListHeap::kGranule) {
    FailProgram("Unsupported alignment");
  }
}

}  // namespace

// Called by the start-up once bss is zero, before any constructor runs. The stack is nearly
// empty then; DOS starts it at FFFEh, or lower when less than 64 KB were free.
void StartHeap() {
  const char stack_marker = 0;
  const auto begin = reinterpret_cast<uintptr_t>(__heap_start);
  const auto stack = reinterpret_cast<uintptr_t>(&stack_marker);
  const auto reserve = reinterpret_cast<uintptr_t>(com_stack_reserve);
  const uintptr_t end = stack > reserve ? stack - reserve : 0;
  heap.Reset(__heap_start, end > begin ? end - begin : 0);
  // Painted up to a little below this frame, which the start-up's own frames lie above.
  stack_room_start = end > begin ? end : begin;
  stack_top = stack;
  for (uintptr_t byte = stack_room_start; byte + 64 < stack; ++byte) {
    *reinterpret_cast<volatile unsigned char*>(byte) = kStackPaint;
  }
}

size_t HeapPeakUse() { return heap.PeakUse(); }

size_t StackPeakUse() {
  uintptr_t byte = stack_room_start;
  while (byte < stack_top && *reinterpret_cast<volatile unsigned char*>(byte) == kStackPaint) {
    ++byte;
  }
  return stack_top - byte;
}

size_t HeapFreeBytes() { return heap.FreeBytes(); }

size_t HeapLargestAllocation() { return heap.LargestAllocation(); }

}  // namespace board::dos

using board::dos::AllocateOrFail;
using board::dos::CheckAlignment;
using board::dos::heap;

const std::nothrow_t std::nothrow{};

void* operator new(size_t size) { return AllocateOrFail(size); }
void* operator new[](size_t size) { return AllocateOrFail(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return heap.Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return heap.Allocate(size); }
void* operator new(size_t size, std::align_val_t alignment) {
  CheckAlignment(alignment);
  return AllocateOrFail(size);
}
void* operator new[](size_t size, std::align_val_t alignment) {
  CheckAlignment(alignment);
  return AllocateOrFail(size);
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  CheckAlignment(alignment);
  return heap.Allocate(size);
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  CheckAlignment(alignment);
  return heap.Allocate(size);
}

void operator delete(void* block) noexcept { heap.Free(block); }
void operator delete[](void* block) noexcept { heap.Free(block); }
void operator delete(void* block, size_t) noexcept { heap.Free(block); }
void operator delete[](void* block, size_t) noexcept { heap.Free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { heap.Free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { heap.Free(block); }
void operator delete(void* block, std::align_val_t) noexcept { heap.Free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { heap.Free(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { heap.Free(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { heap.Free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  heap.Free(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  heap.Free(block);
}
