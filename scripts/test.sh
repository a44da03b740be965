#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up, builds and runs every test: under AddressSanitizer and UndefinedBehaviorSanitizer,
# then again optimised by GCC and by clang (warnings are errors in all three), runs clang-tidy
# over the clang tree's sources, builds and tests the Windows programs under wine, and checks
# the release build, its install, the manual pages and the Debian package. The trees are the
# presets of CMakePresets.json.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test
jobs=$(nproc)

# Configures, builds and tests one tree of CMakePresets.json (in build/PRESET): test_tree PRESET
test_tree() {
  local preset=$1
  echo "== build/$preset" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
}

# Under sanitizers (Debug), then optimised by GCC and by clang; clang-tidy then checks the
# sources the clang tree compiles.
test_tree test
test_tree gcc-release
test_tree clang
echo "== clang-tidy on build/clang" >&2
bash scripts/clang_tidy.sh build/clang "$jobs"
# The Windows console builds, 64-bit and 32-bit, cross-compiled and tested under wine (each tree
# has its own wine prefix; the wrapper bounds every run). Their test presets run a test that
# fails once more, for wine's own crashes under load.
test_tree win64
test_tree win32

bash scripts/check_release.sh
