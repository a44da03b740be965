// SPDX-License-Identifier: MIT
// The wide steps of an x86 processor: built a second time for AVX2, which goes through 32
// bytes a step where the build's baseline goes through 16 or fewer, and chosen at run time,
// so that one program runs on any x86 processor.
#include "wide_steps.h"

namespace board {

namespace {

[[gnu::target("avx2")]] size_t Avx2PlainStretches(const unsigned char* bytes, size_t size, int mark,
                                                  size_t& returns) {
  return wide::PlainStretches(bytes, size, mark, returns);
}

[[gnu::target("avx2")]] void Avx2DigestBlocks(const char* data, size_t blocks, uint64_t* sums,
                                              uint64_t* orders) {
  wide::DigestBlocks(data, blocks, sums, orders);
}

const WideSteps* ChosenSteps() {
  static constexpr WideSteps kAvx2Steps{Avx2PlainStretches, Avx2DigestBlocks};
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? &kAvx2Steps : &PortableWideSteps();
}

}  // namespace

const WideSteps* PlatformWideSteps() {
  static const WideSteps* const steps = ChosenSteps();
  return steps;
}

}  // namespace board
