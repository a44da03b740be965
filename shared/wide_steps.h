// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace board {

// The bytes one plain stretch covers: a multiple of the widest vector, below 256 so that the
// byte-wide counts of a stretch cannot wrap.
inline constexpr size_t kPlainStretch = 192;
// The words a digest block holds, one for each lane: 64 bytes.
inline constexpr size_t kDigestLanes = 8;

// The loops that go through every byte of a listing, which vector units run fastest. A
// processor with wider vectors than the build assumes gets its own build of them.
struct WideSteps {
  // How many bytes from `bytes` are whole stretches of kPlainStretch bytes that hold no CR
  // other than one right before an LF and, with a `mark` of 0 to 255, no byte `mark`; adds
  // the CRs of those stretches to `returns`. Reads the byte after each stretch too: `size`
  // bytes are there.
  size_t (*plain_stretches)(const unsigned char* bytes, size_t size, int mark, size_t& returns);
  // Mixes `blocks` blocks of kDigestLanes words from `data` into the lanes' sums and orders.
  void (*digest_blocks)(const char* data, size_t blocks, uint64_t* sums, uint64_t* orders);
};

// The wide steps built for any processor of the platform.
[[nodiscard]] const WideSteps& PortableWideSteps();

// The wide steps for the processor the program runs on, or nullptr where the platform goes
// through a text line by line instead (a 16-bit processor).
[[nodiscard]] const WideSteps* PlatformWideSteps();

// The loops themselves, inlined into each build of them (for each processor).
namespace wide {

// Whether the stretch at `bytes` is plain (see WideSteps::plain_stretches); adds its CRs.
template <bool kMarked>
[[gnu::always_inline]] inline bool PlainStretch(const unsigned char* bytes, unsigned char mark,
                                                size_t& returns) {
  uint8_t stretch_returns = 0;
  uint8_t unplain = 0;
  for (size_t i = 0; i < kPlainStretch; ++i) {
    const uint8_t carriage_return = bytes[i] == '\r';
    stretch_returns = static_cast<uint8_t>(stretch_returns + carriage_return);
    unplain |= static_cast<uint8_t>(carriage_return & (bytes[i + 1] != '\n'));
    if constexpr (kMarked) unplain |= static_cast<uint8_t>(bytes[i] == mark);
  }
  if (unplain != 0) return false;
  returns += stretch_returns;
  return true;
}

// WideSteps::plain_stretches.
[[gnu::always_inline]] inline size_t PlainStretches(const unsigned char* bytes, size_t size,
                                                    int mark, size_t& returns) {
  size_t at = 0;
  if (mark < 0) {
    while (at + kPlainStretch < size && PlainStretch<false>(bytes + at, 0, returns)) {
      at += kPlainStretch;
    }
  } else {
    const auto mark_byte = static_cast<unsigned char>(mark);
    while (at + kPlainStretch < size && PlainStretch<true>(bytes + at, mark_byte, returns)) {
      at += kPlainStretch;
    }
  }
  return at;
}

// One step of a digest lane: the word added to the lane's sum, the sum folded into the
// lane's order, so that the order of the words counts too.
[[gnu::always_inline]] inline void DigestStep(uint64_t& sum, uint64_t& order, uint64_t word) {
  sum += word;
  order += sum ^ (sum >> 29);
}

// WideSteps::digest_blocks. The lanes are held in locals: the bytes read might alias the
// caller's lanes, locals they cannot, so the lanes stay in registers.
[[gnu::always_inline]] inline void DigestBlocks(const char* data, size_t blocks, uint64_t* sums,
                                                uint64_t* orders) {
  uint64_t lane_sums[kDigestLanes];
  uint64_t lane_orders[kDigestLanes];
  std::memcpy(lane_sums, sums, sizeof lane_sums);
  std::memcpy(lane_orders, orders, sizeof lane_orders);
  for (size_t block = 0; block < blocks; ++block, data += 8 * kDigestLanes) {
    for (size_t lane = 0; lane < kDigestLanes; ++lane) {
      uint64_t word;
      std::memcpy(&word, data + 8 * lane, sizeof word);
      DigestStep(lane_sums[lane], lane_orders[lane], word);
    }
  }
  std::memcpy(sums, lane_sums, sizeof lane_sums);
  std::memcpy(orders, lane_orders, sizeof lane_orders);
}

}  // namespace wide
}  // namespace board
