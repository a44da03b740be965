#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cleans a generated 1,000,000-line listing (one entry in ten stamped, 10,000 file names) with
# a scanned list of 100,000 names (`find` style paths, every stamped upload of the listing
# among them but one name in ten, the rest other names), on tmpfs, without a terminal, against
# the same run without --scanned; a run with the list alone against an empty listing shows
# what reading the list costs. Reports min, median and max of each, the ratio of the medians,
# and each run's peak memory (/usr/bin/time); checks that the copy keeps exactly the stamps of
# the names left out of the list.
# Usage: bash bench/scanned_bench.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/timing.sh
runs=${1:-7}
release_program zendup
zendup=$PWD/build/release/bin/zendup

memory=$(mktemp -d /dev/shm/scanned-bench.XXXXXX)
trap 'rm -rf "$memory"' EXIT
export LC_ALL=C
cd "$memory"
benchmark_listing 1000000 > listing
: > empty
# 100,000 names: the listing's FILE0000.ZIP to FILE9999.ZIP (every tenth entry is stamped,
# the names ending in 0) but those ending in 00, whose stamps stay, then other uploads,
# shuffled so that the table is sorted from no order.
awk 'BEGIN {
  for (i = 0; i < 10000; i++) if (i % 100 != 0) { printf "/srv/bbs/upload/file%04d.zip\n", i; names++ }
  for (i = 0; names < 100000; i++) { printf "/srv/bbs/upload/other%06d.arj\n", i; names++ }
}' | shuf --random-source=<(yes) > scanned.lst
names=$(wc -l < scanned.lst)

no_terminal() { setsid -w "$@" 2>/dev/null; }
fresh() { cp "$1" LISTING; rm -f LISTING.BAK; }
# Peak memory in KB of one run: peak COMMAND...
peak() { /usr/bin/time -o memory.kb -f '%M' setsid -w "$@" 2>/dev/null; cat memory.kb; }

plain_t=() scanned_t=() list_t=()
for _ in $(seq "$runs"); do
  fresh listing; timed plain_t no_terminal "$zendup" LISTING
  fresh listing; timed scanned_t no_terminal "$zendup" --scanned=scanned.lst LISTING
  cp LISTING scanned.result
  fresh empty; timed list_t no_terminal "$zendup" --scanned=scanned.lst LISTING
done
fresh listing; plain_kb=$(peak "$zendup" LISTING)
fresh listing; scanned_kb=$(peak "$zendup" --scanned=scanned.lst LISTING)
fresh empty; list_kb=$(peak "$zendup" --scanned=scanned.lst LISTING)

# The stamps left are exactly those of the names ending in 00.
left=$(grep -ac $'\xf0 WARNING:' scanned.result || true)
wrong=$(grep -a $'\xf0 WARNING:' scanned.result | grep -vc '^FILE..00\.ZIP' || true)
expected=$(grep -a $'\xf0 WARNING:' listing | grep -c '^FILE..00\.ZIP' || true)

echo "listing: $(stat -c %s listing) bytes, 1,000,000 lines; scanned list: $names names," \
  "$(stat -c %s scanned.lst) bytes; $runs runs on tmpfs, no terminal"
row "zendup" "${plain_t[@]}"
row "zendup --scanned (100,000 names)" "${scanned_t[@]}"
row "--scanned, empty listing" "${list_t[@]}"
awk -v a="$(median "${scanned_t[@]}")" -v b="$(median "${plain_t[@]}")" \
  'BEGIN { printf "%-44s %.2f\n", "with --scanned / without (medians)", a / b }'
printf '%-34s %8s KB\n' "peak memory, zendup" "$plain_kb" \
  "peak memory, zendup --scanned" "$scanned_kb" "peak memory, --scanned, empty" "$list_kb"
echo "stamps left: $left (expected $expected, of other names: $wrong)"
[ "$left" -eq "$expected" ] && [ "$wrong" -eq 0 ] || { echo "the copy is wrong" >&2; exit 1; }
