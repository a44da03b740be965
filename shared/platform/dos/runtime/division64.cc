// SPDX-License-Identifier: MIT
#include "division64.h"

namespace board::dos {

UnsignedDivision DivideUnsigned64(uint64_t dividend, uint64_t divisor) {
  // Both halves fit the processor's own 32-bit divide, the common case.
  if ((dividend >> 32) == 0 && (divisor >> 32) == 0) {
    const auto n = static_cast<uint32_t>(dividend);
    const auto d = static_cast<uint32_t>(divisor);
    return {n / d, n % d};
  }
  uint64_t quotient = 0;
  uint64_t remainder = 0;
  for (int bit = 63; bit >= 0; --bit) {
    // The remainder never exceeds the dividend's bits above `bit`, so the shift cannot
    // overflow.
    remainder = (remainder << 1) | ((dividend >> bit) & 1);
    if (remainder >= divisor) {
      remainder -= divisor;
      quotient |= uint64_t{1} << bit;
    }
  }
  return {quotient, remainder};
}

SignedDivision DivideSigned64(int64_t dividend, int64_t divisor) {
  const bool negative_dividend = dividend < 0;
  const bool negative_divisor = divisor < 0;
  // Negation in unsigned arithmetic also covers the most negative value.
  const uint64_t n = negative_dividend ? uint64_t{0} - static_cast<uint64_t>(dividend)
                                       : static_cast<uint64_t>(dividend);
  const uint64_t d = negative_divisor ? uint64_t{0} - static_cast<uint64_t>(divisor)
                                      : static_cast<uint64_t>(divisor);
  const UnsignedDivision result = DivideUnsigned64(n, d);
  const uint64_t quotient =
      negative_dividend != negative_divisor ? uint64_t{0} - result.quotient : result.quotient;
  const uint64_t remainder = negative_dividend ? uint64_t{0} - result.remainder : result.remainder;
  return {static_cast<int64_t>(quotient), static_cast<int64_t>(remainder)};
}

}  // namespace board::dos
