// SPDX-License-Identifier: MIT
#include "x86_processor.h"

// The C library of a GNU system asked the processor at its own start already, and tells
// its answers: that costs no question more. Elsewhere the processor is asked.
#if __has_include(<sys/platform/x86.h>)
// The header names its answers' type as C does, which only GCC knows in C++ too.
#define _Bool bool  // NOLINT(bugprone-reserved-identifier): C's own name, for C's header
#include <sys/platform/x86.h>
#undef _Bool
#define BOARD_LIBRARY_KNOWS_PROCESSOR 1
#else
#include <cpuid.h>
#endif

#include <cstdint>

namespace board {

namespace {

#ifdef BOARD_LIBRARY_KNOWS_PROCESSOR
VectorUnit AskProcessor() {
  // "Active" features are those the system saves the registers of, as AVX2 needs.
  if (CPU_FEATURE_ACTIVE(AVX2)) return VectorUnit::kAvx2;
  if (CPU_FEATURE_ACTIVE(SSE2)) return VectorUnit::kSse2;
  return VectorUnit::kNone;
}
#else
// The register state the system saves for programs (XCR0): what it keeps of vector registers
// across a switch. Asked only where the processor says the system may be asked.
uint64_t SavedRegisterState() {
  uint32_t low = 0;
  uint32_t high = 0;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return static_cast<uint64_t>(high) << 32 | low;
}

VectorUnit AskProcessor() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (d & bit_SSE2) == 0) return VectorUnit::kNone;
  // AVX2 needs the system to save the 256-bit registers (XMM and YMM state) as well.
  constexpr uint64_t kVectorState = 0x6;
  if ((c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0 ||
      (SavedRegisterState() & kVectorState) != kVectorState) {
    return VectorUnit::kSse2;
  }
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0 || (b & bit_AVX2) == 0) {
    return VectorUnit::kSse2;
  }
  return VectorUnit::kAvx2;
}
#endif

}  // namespace

VectorUnit WidestVectorUnit() {
  static const VectorUnit unit = AskProcessor();
  return unit;
}

}  // namespace board
