#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# zendup.exe, 64-bit and 32-bit, cleaning a generated listing of about 50 MB (one entry in ten
# stamped) under wine, against `cmd /c copy` of the same file. Wine's own start-up is taken
# off each: a run that does nothing (`zendup.exe --version`, `cmd /c rem`) is timed right
# before each real run and subtracted from it, and the net time is the median of those
# differences, so that the machine's load changing between rounds cancels out. The listing is
# on tmpfs. Prints min, median and max of each and the ratio of the net times with its target.
# Usage: bash bench/windows_speed_bench.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/timing.sh
runs=${1:-7}
bash scripts/setup.sh test
for flavour in x86_64 i686; do
  tree=build/bench-$flavour
  cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw_$flavour.cmake >/dev/null
  cmake --build "$tree" -j "$(nproc)" --target zendup >/dev/null
done
prefix=$PWD/build/bench-x86_64/wineprefix
# The prefix is made and the server started once through the tests' wrapper; the timed runs
# start wine itself, so that the wrapper's own start (its wineboot) adds no noise to the
# start-up taken off.
WINE_RUN_TIMEOUT=120 sh cmake/wine_run.sh "$prefix" cmd /c rem >/dev/null 2>&1 || true
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine_run() { timeout -k 5 120 wine "$@"; }

memory=$(mktemp -d /dev/shm/windows-bench.XXXXXX)
trap 'rm -rf "$memory"' EXIT
export LC_ALL=C
benchmark_listing 800000 > "$memory/master"
size=$(stat -c %s "$memory/master")
windows() { printf 'Z:%s' "${1//\//\\}"; }
listing=$(windows "$memory/LISTING")
copy=$(windows "$memory/COPY")

# The runs of all three interleaved, so that a change in the machine's load reaches each alike.
cmd_start=() copies=() x86_64_starts=() x86_64_cleans=() i686_starts=() i686_cleans=()
for _ in $(seq "$runs"); do
  timed cmd_start wine_run cmd /c rem >/dev/null 2>&1
  cp "$memory/master" "$memory/LISTING"
  rm -f "$memory/COPY"
  timed copies wine_run cmd /c copy /y "$listing" "$copy" >/dev/null 2>&1
  for flavour in x86_64 i686; do
    zendup=build/bench-$flavour/bin/zendup.exe
    timed "${flavour}_starts" wine_run "$zendup" --version >/dev/null 2>&1
    cp "$memory/master" "$memory/LISTING"
    rm -f "$memory/LISTING.BAK"
    timed "${flavour}_cleans" wine_run "$zendup" "$listing" </dev/null >/dev/null 2>&1
    [ "$(grep -c 'NOT BEEN SCANNED' "$memory/LISTING" || true)" -eq 0 ] || {
      echo "zendup.exe ($flavour) left stamps" >&2
      exit 1
    }
  done
done
echo "listing: $size bytes, $runs runs each"
row "cmd /c rem (wine start-up)" "${cmd_start[@]}"
row "cmd /c copy" "${copies[@]}"
# The median of the runs' differences from the start-ups timed before them, in ms:
# net RUNS STARTS (the names of two arrays of ns)
net() {
  local -n runs_of=$1 starts_before=$2
  local differences=() i
  for i in "${!runs_of[@]}"; do differences+=($((runs_of[i] - starts_before[i]))); done
  median "${differences[@]}"
}
copy_net=$(net copies cmd_start)
for flavour in x86_64 i686; do
  starts_of="${flavour}_starts[@]" cleans_of="${flavour}_cleans[@]"
  row "zendup.exe $flavour --version" "${!starts_of}"
  row "zendup.exe $flavour" "${!cleans_of}"
  zendup_net=$(net "${flavour}_cleans" "${flavour}_starts")
  printf '%-34s %s ms net, cmd /c copy %s ms net\n' "$flavour" "$zendup_net" "$copy_net"
  ratio "zendup.exe $flavour / cmd /c copy (net)" "$zendup_net" "$copy_net" 1.0
done
