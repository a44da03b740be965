// SPDX-License-Identifier: MIT
// The wide steps of an x86 processor: built a second time for AVX2, which goes through 32
// bytes a step where the build's baseline goes through 16 or fewer, and a third time for
// SSE2 where the baseline has no vectors at all (the 32-bit Windows build), each chosen at
// run time, so that one program runs on any x86 processor.
#include <immintrin.h>

#include "x86_processor.h"
#include "x86_wide_steps.h"

#include "files/wide_steps.h"

namespace board {

namespace {

// WideSteps::plain_stretches, 32 bytes a step. The CRs of a stretch are counted in byte-wide
// lanes (at most one per step each) and summed into four words once the stretch is found plain.
template <bool kMarked>
[[gnu::target("avx2")]] size_t Avx2PlainStretchesOf(const unsigned char* bytes, size_t size,
                                                    unsigned char mark, size_t& returns) {
  constexpr size_t kBlock = 32;
  static_assert(kPlainStretch % kBlock == 0);
  const __m256i returns_wide = _mm256_set1_epi8('\r');
  const __m256i line_feeds = _mm256_set1_epi8('\n');
  const __m256i marks = _mm256_set1_epi8(static_cast<char>(mark));
  const __m256i zero = _mm256_setzero_si256();
  __m256i counted = zero;
  size_t at = 0;
  for (; at + kPlainStretch < size; at += kPlainStretch) {
    __m256i unplain = zero;
    __m256i stretch_returns = zero;
    for (size_t step = at; step < at + kPlainStretch; step += kBlock) {
      const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + step));
      const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + step + 1));
      const __m256i carriage_returns = _mm256_cmpeq_epi8(block, returns_wide);
      // A CR whose next byte is no LF.
      __m256i lone = _mm256_andnot_si256(_mm256_cmpeq_epi8(next, line_feeds), carriage_returns);
      if constexpr (kMarked) lone = _mm256_or_si256(lone, _mm256_cmpeq_epi8(block, marks));
      unplain = _mm256_or_si256(unplain, lone);
      stretch_returns = _mm256_sub_epi8(stretch_returns, carriage_returns);
    }
    if (!_mm256_testz_si256(unplain, unplain)) break;
    counted = _mm256_add_epi64(counted, _mm256_sad_epu8(stretch_returns, zero));
  }
  alignas(32) uint64_t sums[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(sums), counted);
  returns += static_cast<size_t>(sums[0] + sums[1] + sums[2] + sums[3]);
  return at;
}

[[gnu::target("avx2")]] size_t Avx2PlainStretches(const unsigned char* bytes, size_t size, int mark,
                                                  size_t& returns) {
  if (mark < 0) return Avx2PlainStretchesOf<false>(bytes, size, 0, returns);
  return Avx2PlainStretchesOf<true>(bytes, size, static_cast<unsigned char>(mark), returns);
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
