#!/usr/bin/env bash
# Sets up, builds with the sanitizers and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Debug -DBOARD_SANITIZE=ON -DBOARD_TESTS=ON >/dev/null
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs" --timeout 300)

# The Windows console builds, 64-bit and 32-bit, cross-compiled and tested under wine (each
# tree has its own wine prefix; the wrapper bounds every run).
for flavour in x86_64:win64 i686:win32; do
  tree=build/${flavour#*:}
  cmake -S . -B "$tree" -DCMAKE_TOOLCHAIN_FILE="cmake/mingw_${flavour%%:*}.cmake" \
    -DCMAKE_BUILD_TYPE=Debug -DBOARD_TESTS=ON >/dev/null
  cmake --build "$tree" -j "$jobs"
  (cd "$tree" && ctest --output-on-failure -j "$jobs" --timeout 120)
done
