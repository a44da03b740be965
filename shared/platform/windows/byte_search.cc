// SPDX-License-Identifier: MIT
// The memchr of msvcrt.dll (wine's, and the one of old Windows) looks at one byte a step, and
// the programs search every block they read with it: for the end mark and for each line's CR.
// This definition is linked into each program in its place: 16 bytes a step with SSE2 where
// the processor has it (always on x86-64, asked of the processor on x86), a byte a step on a
// processor without it.
#include <cpuid.h>
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace {

// Whether SSE2 may be used: on x86, asked of the processor at the first search. The search
// may come before the program's own start-up has run, so it keeps its own answer.
bool HasSse2() {
#ifdef __SSE2__
  return true;
#else
  static int answer = -1;
  if (answer < 0) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    answer = __get_cpuid(1, &a, &b, &c, &d) != 0 && (d & bit_SSE2) != 0;
  }
  return answer != 0;
#endif
}

// The bits of the bytes equal to `wanted` in the 16 at `block`, which is 16-byte aligned.
__attribute__((target("sse2"))) unsigned Matches(const unsigned char* block, __m128i wanted) {
  const __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)));
}

// The search in aligned blocks of 16: an aligned block never reaches into the next page, so
// the bytes of the first and last block outside the range are read but never counted.
__attribute__((target("sse2"))) const unsigned char* WideSearch(const unsigned char* begin,
                                                                unsigned char byte, size_t size) {
  const __m128i wanted = _mm_set1_epi8(static_cast<char>(byte));
  const size_t skip = reinterpret_cast<uintptr_t>(begin) & 15;
  const unsigned char* block = begin - skip;
  const size_t end = skip + size;  // where the range ends, from `block`
  const unsigned first = Matches(block, wanted) & (0xFFFFu << skip);
  if (first != 0) {
    const size_t where = static_cast<size_t>(__builtin_ctz(first));
    return where < end ? block + where : nullptr;
  }
  // Four blocks a step while they lie within the range, two to a mask, then one at a time.
  size_t at = 16;
  for (; at + 64 <= end; at += 64) {
    const unsigned low = Matches(block + at, wanted) | Matches(block + at + 16, wanted) << 16;
    if (low != 0) return block + at + __builtin_ctz(low);
    const unsigned high = Matches(block + at + 32, wanted) | Matches(block + at + 48, wanted) << 16;
    if (high != 0) return block + at + 32 + __builtin_ctz(high);
  }
  for (; at < end; at += 16) {
    const unsigned found = Matches(block + at, wanted);
    if (found != 0) {
      const size_t where = at + static_cast<size_t>(__builtin_ctz(found));
      return where < end ? block + where : nullptr;
    }
  }
  return nullptr;
}

}  // namespace

extern "C" void* memchr(const void* bytes, int value, size_t size) {
  if (size == 0) return nullptr;
  const auto* begin = static_cast<const unsigned char*>(bytes);
  const auto byte = static_cast<unsigned char>(value);
  if (HasSse2()) return const_cast<unsigned char*>(WideSearch(begin, byte, size));
  for (size_t at = 0; at < size; ++at) {
    if (begin[at] == byte) return const_cast<unsigned char*>(begin + at);
  }
  return nullptr;
}
