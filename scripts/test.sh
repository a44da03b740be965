#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up, builds and runs every test: under AddressSanitizer and UndefinedBehaviorSanitizer,
# then again optimised by GCC and by clang (warnings are errors in all three), and checks the
# release build, its install, the manual pages and the Debian package.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test
jobs=$(nproc)

# Configures, builds and tests one tree: test_tree DIRECTORY CMAKE-OPTIONS...
test_tree() {
  local tree=$1
  shift
  echo "== $tree" >&2
  cmake -S . -B "$tree" -DBUILD_TESTING=ON -DBOARD_WERROR=ON "$@" >/dev/null
  cmake --build "$tree" -j "$jobs"
  ctest --test-dir "$tree" --output-on-failure -j "$jobs" --timeout 300 "${ctest_extra[@]}"
}
ctest_extra=()

test_tree build/test -DCMAKE_BUILD_TYPE=Debug -DBOARD_SANITIZE=ON
test_tree build/gcc-release -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++
test_tree build/clang -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++
# The Windows console builds, 64-bit and 32-bit, cross-compiled and tested under wine (each tree
# has its own wine prefix; the wrapper bounds every run).
# Under load wine itself now and then crashes as a test program ends or fails to start a helper
# (the test had passed); such a test is run once more, and a second failure fails the run.
ctest_extra=(--repeat until-pass:2)
test_tree build/win64 -DCMAKE_BUILD_TYPE=Debug -DCMAKE_TOOLCHAIN_FILE=cmake/mingw_x86_64.cmake
test_tree build/win32 -DCMAKE_BUILD_TYPE=Debug -DCMAKE_TOOLCHAIN_FILE=cmake/mingw_i686.cmake

bash scripts/check_release.sh
