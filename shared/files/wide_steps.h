// SPDX-License-Identifier: MIT
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace board {

// The bytes one plain stretch covers: a multiple of the widest vector, below 256 so that the
// byte-wide counts of a stretch cannot wrap.
inline constexpr size_t kPlainStretch = 192;
// The words a digest block holds, one for each lane: 64 bytes.
inline constexpr size_t kDigestLanes = 8;

// Lines that end in a lone CR, copied with an LF after it by WideSteps::lone_cr_lines.
struct LoneCrRun {
  size_t read = 0;     // the bytes of those lines in the text
  size_t written = 0;  // the bytes they take in the copy
  size_t lines = 0;
};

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
  // Copies from `bytes` to `out` the lines that end in a CR with no LF after it and, with a
  // `mark` of 0 to 255, hold no byte `mark`, each with an LF put after its CR; stops at the
  // first other line or where the `room` bytes of `out` may run out. Reads the byte after each
  // CR (`size` bytes are there); may write past what it says it wrote, within `room`.
  LoneCrRun (*lone_cr_lines)(const unsigned char* bytes, size_t size, int mark, char* out,
                             size_t room);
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

// Ends the line of a lone-CR run at the byte `first` bytes after `at`, a CR or a mark found
// in a block copied to `put`: false when the line is no lone-CR line. Otherwise puts the LF
// after its CR and moves the run and both places on behind it.
[[gnu::always_inline]] inline bool EndLoneCrLine(const unsigned char* bytes, char* out,
                                                 size_t first, size_t& at, size_t& put,
                                                 LoneCrRun& run) {
  const size_t end = at + first;
  if (bytes[end] != '\r' || bytes[end + 1] == '\n') return false;
  out[put + first + 1] = '\n';
  at = end + 1;
  put += first + 2;
  run = {at, put, run.lines + 1};
  return true;
}

// A CR in each byte of a word.
inline constexpr uint64_t kWordOfReturns = 0x0D0D0D0D0D0D0D0DULL;

// The high bit of each byte of `word` that is zero. Each byte is looked at by itself, so no
// byte's result reaches another's, and the first or last bit set is exact.
[[gnu::always_inline]] inline uint64_t ZeroBytes(uint64_t word) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  return ~(((word & kLow7) + kLow7) | word | kLow7);
}

// The first byte of a word that is a CR or `marks`' byte, in the word's bytes' order, or 8.
[[gnu::always_inline]] inline size_t FirstReturnOrMark(uint64_t word, uint64_t marks) {
  const uint64_t found = ZeroBytes(word ^ kWordOfReturns) | ZeroBytes(word ^ marks);
  if (found == 0) return 8;
  const int bit = std::endian::native == std::endian::little ? std::countr_zero(found)
                                                             : std::countl_zero(found);
  return static_cast<size_t>(bit) / 8;
}

// Where the last CR before `end` is in `bytes`, or `end` when there is none: a word at a
// time, as the lines it goes back over are short.
[[gnu::always_inline]] inline size_t LastReturnBefore(const unsigned char* bytes, size_t end) {
  constexpr size_t kWord = sizeof(uint64_t);
  size_t at = end;
  while (at >= kWord) {
    uint64_t word;
    std::memcpy(&word, bytes + at - kWord, kWord);
    const uint64_t found = ZeroBytes(word ^ kWordOfReturns);
    if (found != 0) {
      // The last byte of the word in memory is its highest on a little-endian processor.
      const int bit = std::endian::native == std::endian::little ? std::countl_zero(found)
                                                                 : std::countr_zero(found);
      return at - 1 - static_cast<size_t>(bit) / 8;
    }
    at -= kWord;
  }
  while (at > 0) {
    if (bytes[--at] == '\r') return at;
  }
  return end;
}

// WideSteps::lone_cr_lines, a word at a time.
[[gnu::always_inline]] inline LoneCrRun LoneCrLines(const unsigned char* bytes, size_t size,
                                                    int mark, char* out, size_t room) {
  constexpr size_t kWord = sizeof(uint64_t);
  const uint64_t marks = 0x0101010101010101ULL * static_cast<unsigned char>(mark < 0 ? '\r' : mark);
  LoneCrRun run;
  size_t at = 0;
  size_t put = 0;
  while (at + kWord < size && put + kWord < room) {
    uint64_t word;
    std::memcpy(&word, bytes + at, kWord);
    std::memcpy(out + put, &word, kWord);
    const size_t first = FirstReturnOrMark(word, marks);
    if (first == kWord) {
      at += kWord;
      put += kWord;
    } else if (!EndLoneCrLine(bytes, out, first, at, put, run)) {
      break;
    }
  }
  return run;
}

}  // namespace wide
}  // namespace board
