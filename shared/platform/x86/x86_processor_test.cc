// SPDX-License-Identifier: MIT
#include "x86_processor.h"

#include <gtest/gtest.h>

namespace board {
namespace {

// The widest vector unit found tells what the compiler's own check of every feature tells,
// on the processor the tests run on.
TEST(X86ProcessorTest, TheWidestVectorUnitIsWhatTheCompilersCheckFinds) {
  __builtin_cpu_init();
  const VectorUnit expected = __builtin_cpu_supports("avx2")   ? VectorUnit::kAvx2
                              : __builtin_cpu_supports("sse2") ? VectorUnit::kSse2
                                                               : VectorUnit::kNone;
  EXPECT_EQ(WidestVectorUnit(), expected);
}

}  // namespace
}  // namespace board
