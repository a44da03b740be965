// SPDX-License-Identifier: MIT
#include "files/wide_steps.h"

namespace board {

namespace {

// Wraps the header's always-inlined loops in plain functions, giving each an address for the
// WideSteps table that callers go through.
size_t PortablePlainStretches(const unsigned char* bytes, size_t size, int mark, size_t& returns) {
  return wide::PlainStretches(bytes, size, mark, returns);
}

void PortableDigestBlocks(const char* data, size_t blocks, uint64_t* sums, uint64_t* orders) {
  wide::DigestBlocks(data, blocks, sums, orders);
}

LoneCrRun PortableLoneCrLines(const unsigned char* bytes, size_t size, int mark, char* out,
                              size_t room) {
  return wide::LoneCrLines(bytes, size, mark, out, room);
}

}  // namespace

const WideSteps& PortableWideSteps() {
  // A constant built at compile time, so the reference returned stays valid for the whole run and
  // needs no set-up call.
  static constexpr WideSteps kSteps{PortablePlainStretches, PortableDigestBlocks,
                                    PortableLoneCrLines};
  return kSteps;
}

}  // namespace board
