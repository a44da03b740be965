// SPDX-License-Identifier: MIT
// The C library functions that compiled C++ calls by name (the compiler emits memcpy and
// memset for copies and clears; the library headers use the others). Each is one string
// instruction over the whole count, which the processor (and an emulator) repeats far faster
// than a loop of single moves: the scan and the channels spend most of their time here.
// Counts fit 16 bits: no object is larger than its 64 KB segment.
#include <cstddef>
#include <cstdint>

extern "C" {

void* memcpy(void* destination, const void* source, size_t count) {
  void* to = destination;
  size_t words = count / 4;
  size_t rest = count % 4;
  asm volatile("rep movsl\n\tmovw %w3, %%cx\n\trep movsb"
               : "+D"(to), "+S"(source), "+c"(words)
               : "r"(rest)
               : "memory");
  return destination;
}

void* memmove(void* destination, const void* source, size_t count) {
  auto* to = static_cast<unsigned char*>(destination);
  const auto* from = static_cast<const unsigned char*>(source);
  if (to <= from || to >= from + count) return memcpy(destination, source, count);
  // The destination overlaps above the source: copied from the end down.
  to += count - 1;
  from += count - 1;
  asm volatile("std\n\trep movsb\n\tcld" : "+D"(to), "+S"(from), "+c"(count) : : "memory");
  return destination;
}

void* memset(void* destination, int value, size_t count) {
  void* to = destination;
  asm volatile("rep stosb" : "+D"(to), "+c"(count) : "a"(value) : "memory");
  return destination;
}

int memcmp(const void* left, const void* right, size_t count) {
  if (count == 0) return 0;
  const auto* a = static_cast<const unsigned char*>(left);
  const auto* b = static_cast<const unsigned char*>(right);
  bool equal;
  asm("repe cmpsb" : "=@ccz"(equal), "+S"(a), "+D"(b), "+c"(count) : : "memory");
  if (equal) return 0;
  return a[-1] < b[-1] ? -1 : 1;
}

void* memchr(const void* bytes, int value, size_t count) {
  if (count == 0) return nullptr;
  const auto* at = static_cast<const unsigned char*>(bytes);
  bool found;
  asm("repne scasb" : "=@ccz"(found), "+D"(at), "+c"(count) : "a"(value) : "memory");
  return found ? const_cast<unsigned char*>(at - 1) : nullptr;
}

size_t strlen(const char* text) {
  const char* at = text;
  size_t count = 0xFFFF;
  asm("repne scasb" : "+D"(at), "+c"(count) : "a"(0) : "cc", "memory");
  return static_cast<size_t>(at - text) - 1;
}

int strcmp(const char* left, const char* right) {
  const auto* a = reinterpret_cast<const unsigned char*>(left);
  const auto* b = reinterpret_cast<const unsigned char*>(right);
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b ? 0 : (*a < *b ? -1 : 1);
}

}  // extern "C"
