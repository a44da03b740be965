// SPDX-License-Identifier: MIT
// The wide steps of an x86 processor: built a second time for AVX2, which goes through 32
// bytes a step where the build's baseline goes through 16 or fewer, and a third time for
// SSE2 where the baseline has no vectors at all (the 32-bit Windows build), each chosen at
// run time, so that one program runs on any x86 processor.
#include <immintrin.h>

#include "x86_processor.h"
#include "x86_wide_steps.h"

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

// WideSteps::lone_cr_lines, 32 bytes a step: lines are short, so most steps find a CR.
[[gnu::target("avx2")]] LoneCrRun Avx2LoneCrLines(const unsigned char* bytes, size_t size, int mark,
                                                  char* out, size_t room) {
  constexpr size_t kBlock = 32;
  const __m256i returns = _mm256_set1_epi8('\r');
  const __m256i marks = _mm256_set1_epi8(static_cast<char>(mark < 0 ? '\r' : mark));
  LoneCrRun run;
  size_t at = 0;
  size_t put = 0;
  while (at + kBlock < size && put + kBlock < room) {
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + put), block);
    const auto found = static_cast<unsigned>(_mm256_movemask_epi8(
        _mm256_or_si256(_mm256_cmpeq_epi8(block, returns), _mm256_cmpeq_epi8(block, marks))));
    if (found == 0) {
      at += kBlock;
      put += kBlock;
    } else if (!wide::EndLoneCrLine(bytes, out, static_cast<size_t>(__builtin_ctz(found)), at, put,
                                    run)) {
      break;
    }
  }
  return run;
}

#ifndef __SSE2__
// Built where the baseline has no vectors; elsewhere the portable build is as wide.
[[gnu::target("sse2")]] size_t Sse2PlainStretches(const unsigned char* bytes, size_t size, int mark,
                                                  size_t& returns) {
  return wide::PlainStretches(bytes, size, mark, returns);
}

[[gnu::target("sse2")]] void Sse2DigestBlocks(const char* data, size_t blocks, uint64_t* sums,
                                              uint64_t* orders) {
  wide::DigestBlocks(data, blocks, sums, orders);
}

[[gnu::target("sse2")]] LoneCrRun Sse2LoneCrLines(const unsigned char* bytes, size_t size, int mark,
                                                  char* out, size_t room) {
  return wide::LoneCrLines(bytes, size, mark, out, room);
}
#endif

const WideSteps* ChosenSteps() {
  static constexpr WideSteps kAvx2Steps{Avx2PlainStretches, Avx2DigestBlocks, Avx2LoneCrLines};
  if (WidestVectorUnit() == VectorUnit::kAvx2) return &kAvx2Steps;
  if (const WideSteps* sse2 = Sse2WideSteps()) return sse2;
  return &PortableWideSteps();
}

}  // namespace

const WideSteps* Sse2WideSteps() {
#ifdef __SSE2__
  return nullptr;
#else
  static constexpr WideSteps kSse2Steps{Sse2PlainStretches, Sse2DigestBlocks, Sse2LoneCrLines};
  return WidestVectorUnit() != VectorUnit::kNone ? &kSse2Steps : nullptr;
#endif
}

const WideSteps* PlatformWideSteps() {
  static const WideSteps* const steps = ChosenSteps();
  return steps;
}

}  // namespace board
