#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cleans a generated listing of about 53 MB (one entry in ten stamped) while a scripted node
# appends an entry to it every 50 ms for 25 s; reports the run's time (the target: within
# 15 s), its exit code, whether every appended entry is in the listing afterwards and how many
# of the listing's stamps are left (the target: none).
# Usage: bash bench/growing_listing_bench.sh [interval-seconds] [appending-seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
interval=${1:-0.05}
appending=${2:-25}
bash scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target zendup >/dev/null
zendup=$PWD/build/release/bin/zendup

work=$(mktemp -d "${TMPDIR:-/tmp}/growing-bench.XXXXXX")
appender=
trap '[ -n "$appender" ] && kill "$appender" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
export LC_ALL=C
awk 'BEGIN {
  stamp = " \360 WARNING: NEW UPLOAD HAS NOT BEEN SCANNED \360";
  pad = "                               ";
  for (entry = 0; entry < 300000; entry++) {
    head = sprintf("%-12.12s%9d  12-%02d-26 ", sprintf("FILE%04d.ZIP", entry % 10000),
                   entry * 7 % 9999999, entry % 28 + 1);
    if (entry % 10 == 0) printf "%s%s\r\n%s| Description %d\r\n", head, stamp, pad, entry;
    else printf "%s Description of upload number %d for the board\r\n", head, entry;
    printf "%s| Uploaded by: A CALLER OF THE BOARD\r\n", pad;
  }
}' > DIR1
size=$(stat -c %s DIR1)

# The node: one entry each interval, numbered, for the appending time.
( n=0; end=$(( $(date +%s) + appending )); while [ "$(date +%s)" -lt "$end" ]; do n=$((n + 1))
    printf 'NODE%04d.ZIP         7  12-24-26  Appended by a node\r\n' "$n" >> DIR1
    echo "$n" > appended; sleep "$interval"; done ) &
appender=$!
sleep 0.2
start=$(date +%s%N)
set +e; setsid -w "$zendup" DIR1 2>log; code=$?; set -e
elapsed=$(( $(date +%s%N) - start ))
wait "$appender" 2>/dev/null || true; appender=
appended=$(cat appended)
missing=0
for n in $(seq "$appended"); do
  grep -q "^NODE$(printf %04d "$n").ZIP" DIR1 || missing=$((missing + 1))
done
echo "listing: $size bytes, an entry appended every $interval s"
stamps=$(grep -c 'WARNING: NEW UPLOAD HAS NOT BEEN SCANNED' DIR1 || true)
echo "zendup: exit $code after $(awk -v ns="$elapsed" 'BEGIN { printf "%.2f s", ns / 1e9 }'), $appended entries appended in $appending s, $missing of them missing from the listing, $stamps stamps left"
sed 's/^/  /' log
