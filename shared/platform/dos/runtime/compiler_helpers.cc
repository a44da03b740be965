// SPDX-License-Identifier: MIT
// The helper functions GCC calls for 64-bit division and population counts on i386; libgcc's
// own are 32-bit code and cannot run in a 16-bit code segment.
#include <cstdint>

#include "division64.h"
#include "runtime.h"

using board::dos::DivideSigned64;
using board::dos::DivideUnsigned64;

namespace {

// Gives compiled code its 64-bit divisions by passing them on to DivideUnsigned64 and
// DivideSigned64, and counts set bits. Those two require a divisor other than 0, so each division
// entry point calls this check first; a zero divisor ends the program with a message there and
// does not reach them.
void CheckDivisor(uint64_t divisor) {
  if (divisor == 0) board::dos::FailProgram("Divide by zero");
}

}  // namespace

extern "C" {

uint64_t __udivdi3(uint64_t dividend, uint64_t divisor) {
  CheckDivisor(divisor);
  return DivideUnsigned64(dividend, divisor).quotient;
}

uint64_t __umoddi3(uint64_t dividend, uint64_t divisor) {
  CheckDivisor(divisor);
  return DivideUnsigned64(dividend, divisor).remainder;
}

uint64_t __udivmoddi4(uint64_t dividend, uint64_t divisor, uint64_t* remainder) {
  CheckDivisor(divisor);
  const auto result = DivideUnsigned64(dividend, divisor);
  // The quotient is wanted without the remainder when the pointer is null.
  if (remainder != nullptr) *remainder = result.remainder;
  return result.quotient;
}

int64_t __divdi3(int64_t dividend, int64_t divisor) {
  CheckDivisor(static_cast<uint64_t>(divisor));
  return DivideSigned64(dividend, divisor).quotient;
}

int64_t __moddi3(int64_t dividend, int64_t divisor) {
  CheckDivisor(static_cast<uint64_t>(divisor));
  return DivideSigned64(dividend, divisor).remainder;
}

int64_t __divmoddi4(int64_t dividend, int64_t divisor, int64_t* remainder) {
  CheckDivisor(static_cast<uint64_t>(divisor));
  const auto result = DivideSigned64(dividend, divisor);
  if (remainder != nullptr) *remainder = result.remainder;
  return result.quotient;
}

int __popcountsi2(uint32_t value) {
  int count = 0;
  // `value & (value - 1)` clears the lowest set bit, so the loop runs once for each set bit: 12
  // (1100) becomes 8, then 0, which counts 2.
  for (; value != 0; value &= value - 1) ++count;
  return count;
}

int __popcountdi2(uint64_t value) {
  return __popcountsi2(static_cast<uint32_t>(value)) +
         __popcountsi2(static_cast<uint32_t>(value >> 32));
}

}  // extern "C"
