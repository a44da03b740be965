// SPDX-License-Identifier: MIT
#include "division64.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>

namespace board::dos {
namespace {

// Checks the two division functions against the built-in / and % of the machine the tests run on,
// first with chosen edge values, then with random operands. The expected results are computed in
// the tests themselves, so no operand pair may be one that C++ leaves undefined, such as a zero
// divisor.
constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMaxSigned = std::numeric_limits<int64_t>::max();

TEST(Division64Test, UnsignedMatchesTheHardware) {
  const uint64_t cases[][2] = {{0, 1},
                               {1, 1},
                               {7, 2},
                               {0xFFFFFFFF, 0xFFFFFFFF},
                               {0x100000000, 2},
                               {0x100000000, 0x100000000},
                               {kMax, 1},
                               {kMax, 3},
                               {kMax, kMax},
                               {kMax - 1, kMax},
                               {kMax, 0x80000000'00000000},
                               {0x80000000'00000000, kMax},
                               {10'000'000'000, 7},
                               {123'456'789'012'345, 1'000'000},
                               {5, 0x100000000},
                               {0xFFFFFFFF'FFFFFFFE, 0xFFFFFFFF'FFFFFFFF},
                               {kMax, 0x7FFFFFFF'FFFFFFFF}};
  // The pairs reach both ways through DivideUnsigned64: 0xFFFFFFFF by itself takes the 32-bit
  // divide, while 5 by 0x100000000 goes through the bit loop because of its divisor alone, giving
  // 0 remainder 5.
  for (const auto& [n, d] : cases) {
    const UnsignedDivision result = DivideUnsigned64(n, d);
    EXPECT_EQ(result.quotient, n / d) << n << " / " << d;
    EXPECT_EQ(result.remainder, n % d) << n << " % " << d;
  }
}

TEST(Division64Test, SignedTruncatesTowardsZeroWithTheDividendsSign) {
  const int64_t cases[][2] = {{7, 2},
                              {-7, 2},
                              {7, -2},
                              {-7, -2},
                              {0, -5},
                              {kMin, 1},
                              {kMin, 2},
                              {kMin, kMin},
                              {kMaxSigned, -1},
                              {kMin + 1, -1},
                              {kMaxSigned, kMin},
                              {-10'000'000'000, 7},
                              {10'000'000'000, -7},
                              {kMin, 0x100000000}};
  // -7 by 2 must give -3 remainder -1, and 7 by -2 gives -3 remainder 1. kMin by -1 is left out
  // since its quotient does not fit int64_t; kMin + 1 is the nearest that does.
  for (const auto& [n, d] : cases) {
    const SignedDivision result = DivideSigned64(n, d);
    EXPECT_EQ(result.quotient, n / d) << n << " / " << d;
    EXPECT_EQ(result.remainder, n % d) << n << " % " << d;
  }
}

TEST(Division64Test, RandomOperandsOfEverySizeMatchTheHardware) {
  std::mt19937_64 random(42);
  for (int i = 0; i < 20000; ++i) {
    // Random widths, so that small divisors and divisors above 32 bits both come up.
    const uint64_t n = random() >> (random() % 64);
    // Setting the lowest bit keeps the divisor from being 0. It also makes it odd, so that its
    // signed form below cannot be the most negative value and can be negated without overflow.
    const uint64_t d = (random() >> (random() % 64)) | 1;
    const UnsignedDivision result = DivideUnsigned64(n, d);
    ASSERT_EQ(result.quotient, n / d) << n << " / " << d;
    ASSERT_EQ(result.remainder, n % d) << n << " % " << d;
    const auto sn = static_cast<int64_t>(random());
    const auto sd = static_cast<int64_t>(d) * ((random() & 1) != 0 ? -1 : 1);
    const SignedDivision signed_result = DivideSigned64(sn, sd);
    ASSERT_EQ(signed_result.quotient, sn / sd) << sn << " / " << sd;
    ASSERT_EQ(signed_result.remainder, sn % sd) << sn << " % " << sd;
  }
}

}  // namespace
}  // namespace board::dos
