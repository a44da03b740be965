#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cleans listings of other shapes than the usual one on tmpfs and compares each, side by side
# in one run, with `cat listing > copy`:
# - CR-only line ends (1,000,000 lines, one entry in ten stamped);
# - every entry stamped (1,000,000 lines);
# - lines of one byte (20,000,000 of them, none stamped);
# - LF-only line ends, which are no line ends: one line of about 75 MB.
# Each result is checked against the listing it must give. Prints min, median and max of each
# and the medians of the ratios of the runs timed side by side with their targets, and the
# load of the machine.
# Usage: bash bench/shapes_bench.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/timing.sh
runs=${1:-7}
bash scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target zendup >/dev/null
zendup=$PWD/build/release/bin/zendup

work=$(mktemp -d /dev/shm/shapes-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
export LC_ALL=C
# A listing of `lines` lines ending in `eol`, one entry in `every` stamped (0: none), or with
# restored=1 the listing the cleaner must make of it.
make_listing() {  # lines every restored eol
  awk -v total="$1" -v every="$2" -v restored="$3" -v eol="$4" 'BEGIN {
    stamp = " \360 WARNING: NEW UPLOAD HAS NOT BEEN SCANNED \360";
    pad = "                               ";
    printf "%s                 Benchmark Board - File Area 1%s%s", eol, eol, eol;
    lines = 3;
    for (entry = 0; lines < total; entry++) {
      head = sprintf("%-12.12s%9d  12-%02d-26 ", sprintf("FILE%04d.ZIP", entry % 10000),
                     entry * 7 % 9999999, entry % 28 + 1);
      text = sprintf(" Description of upload number %d for the board", entry);
      if (every > 0 && entry % every == 0) {
        if (restored) printf "%s%s%s", head, text, eol;
        else printf "%s%s%s%s|%s%s", head, stamp, eol, pad, text, eol;
        lines += 2;
      } else {
        printf "%s%s%s", head, text, eol; lines += 1;
      }
      printf "%s| Uploaded by: A CALLER OF THE BOARD%s", pad, eol; lines++;
    }
  }'
}
make_listing 1000000 10 0 $'\r' > cr-only
make_listing 1000000 10 1 $'\r\n' > cr-only.expected
make_listing 1000000 1 0 $'\r\n' > all-stamped
make_listing 1000000 1 1 $'\r\n' > all-stamped.expected
awk 'BEGIN { for (i = 0; i < 20000000; i++) printf "x\r\n" }' > one-byte
cp one-byte one-byte.expected
make_listing 1000000 10 0 $'\n' > lf-only
# No stamp in it: the listing stays as it was.
cp lf-only lf-only.expected
shapes=(cr-only all-stamped one-byte lf-only)
declare -A targets=([cr-only]=1.25 [all-stamped]=1.35 [one-byte]=1.25 [lf-only]=1.25)

declare -A zendup_t cat_t
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for _ in $(seq "$runs"); do
  for shape in "${shapes[@]}"; do
    rm -f copy
    # Started through a shell, as zendup through setsid: neither is spared a start. Both read
    # a copy cp just made (a file cp made reads slower than the one awk wrote).
    cp "$shape" LISTING
    start=$(now); sh -c 'cat LISTING > copy'; cat_t[$shape]+=" $(( $(now) - start ))"
    cp "$shape" LISTING; rm -f LISTING.BAK
    start=$(now); setsid -w "$zendup" LISTING 2>/dev/null || true
    zendup_t[$shape]+=" $(( $(now) - start ))"
    cmp -s LISTING "$shape.expected" || echo "warning: zendup's $shape listing is not the expected one" >&2
  done
done

echo "$runs runs each, interleaved; load average before: $load_before on $(nproc) processors"
for shape in "${shapes[@]}"; do
  echo "$shape: $(stat -c %s "$shape") bytes"
  # shellcheck disable=SC2086
  row "  cat" ${cat_t[$shape]}
  # shellcheck disable=SC2086
  row "  zendup" ${zendup_t[$shape]}
done
for shape in "${shapes[@]}"; do
  read -ra zendup_runs <<< "${zendup_t[$shape]}"
  read -ra cat_runs <<< "${cat_t[$shape]}"
  paired "zendup / cat, $shape" zendup_runs cat_runs "${targets[$shape]}"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
