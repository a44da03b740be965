// SPDX-License-Identifier: MIT
// A test that must fail: it shows that the tests really run under wine. Without wine's
// loader for the build's word size a program prints nothing and exits 0, and every test
// would pass.
#include <gtest/gtest.h>

TEST(WineRunsTheTests, ThisTestFails) { FAIL() << "ran, and failed as it must"; }
