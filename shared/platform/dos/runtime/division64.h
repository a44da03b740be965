// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace board::dos {

// A 64-bit quotient with its remainder.
struct UnsignedDivision {
  uint64_t quotient;
  uint64_t remainder;
};

// A signed 64-bit quotient (truncated towards zero) with its remainder (the dividend's sign).
struct SignedDivision {
  int64_t quotient;
  int64_t remainder;
};

// dividend / divisor without a 64-bit divide instruction; the divisor must not be 0.
[[nodiscard]] UnsignedDivision DivideUnsigned64(uint64_t dividend, uint64_t divisor);

// dividend / divisor as C++ divides signed numbers; the divisor must not be 0.
[[nodiscard]] SignedDivision DivideSigned64(int64_t dividend, int64_t divisor);

}  // namespace board::dos
