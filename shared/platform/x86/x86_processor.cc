// SPDX-License-Identifier: MIT
#include "x86_processor.h"

#include <cpuid.h>

#include <cstdint>

namespace board {

namespace {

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

}  // namespace

VectorUnit WidestVectorUnit() {
  static const VectorUnit unit = AskProcessor();
  return unit;
}

}  // namespace board
