#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Stamps a 10 MB description on tmpfs and compares the time with cp of the same file; then
# times whole runs on a two-line description (what an upload batch does) against cat of it,
# a batch of runs at a time, since one run is over in about a millisecond, and the same runs
# in a directory that holds 100,000 other files (an upload directory of a large board)
# against runs beside none. Prints min, median and max of each, the medians of the ratios of
# the runs timed side by side with their targets, the stamper's peak memory, and the system
# calls of one two-line run (strace -c).
# Usage: bash bench/stamp_bench.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/timing.sh
runs=${1:-7}
batch=200
bash scripts/setup.sh
if [ ! -x /usr/bin/time ] && [ "$(id -u)" -eq 0 ]; then apt-get install -y -qq time >/dev/null; fi
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target moktap >/dev/null
moktap=$PWD/build/release/bin/moktap

work=$(mktemp -d /dev/shm/stamp-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/crowded"
(cd "$work/crowded" && seq -f 'FILE%06g.ZIP' 100000 | xargs touch)
cd "$work"
awk 'BEGIN {
  printf "BENCH.ZIP       123456  12-23-26  A description of ten megabytes\r\n";
  for (i = 0; i < 140000; i++)
    printf "                               | continuation line %07d of the upload text\r\n", i;
}' > original
printf 'SMALL.ZIP        12345  12-23-26  A small upload\r\n                               | and its second line\r\n' > small
size=$(stat -c %s original)

stamp_large() { cp original UPDESC.1; PCBNODE=1 setsid -w "$moktap" 2>/dev/null; }
copy_large() { rm -f copy; cp original copy; }
# A batch stamps one fresh description per node, made before the clock starts.
fresh_nodes() { for node in $(seq $batch); do cp "$work/small" "UPDESC.$node"; done; }
stamp_small() {
  for node in $(seq $batch); do PCBNODE=$node "$moktap" </dev/null 2>/dev/null; done
}
cat_small() { for node in $(seq $batch); do cat "UPDESC.$node" >/dev/null; done; }
# The same batch in the directory of 100,000 files.
in_crowd() { (cd crowded && "$@"); }

cp_t=() stamp_t=() small_t=() cat_t=() crowded_t=() peak=0
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for _ in $(seq "$runs"); do
  timed cp_t copy_large
  cp original UPDESC.1
  start=$(now); PCBNODE=1 setsid -w "$moktap" 2>/dev/null; stamp_t+=($(( $(now) - start )))
  fresh_nodes
  timed cat_t cat_small
  timed small_t stamp_small
  in_crowd fresh_nodes
  timed crowded_t in_crowd stamp_small
  cp original UPDESC.1
  PCBNODE=1 /usr/bin/time -o memory -f '%M' setsid -w "$moktap" 2>/dev/null
  kb=$(cat memory); [ "$kb" -gt "$peak" ] && peak=$kb
done

cp small UPDESC.1
calls=$(PCBNODE=1 strace -c -o /dev/stdout "$moktap" </dev/null 2>/dev/null)
echo "description: $size bytes; $runs runs each; small runs in batches of $batch"
echo "load average before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
row "cp (10 MB)" "${cp_t[@]}"
row "moktap (10 MB)" "${stamp_t[@]}"
row "cat, two lines (batch)" "${cat_t[@]}"
row "moktap, two lines (batch)" "${small_t[@]}"
row "moktap, two lines, 100,000 files" "${crowded_t[@]}"
paired "moktap / cp, 10 MB" stamp_t cp_t 1.15
paired "moktap / cat, two-line run" small_t cat_t 1.05
paired "moktap beside 100,000 files / beside none" crowded_t small_t 1.2
echo "moktap peak memory: ${peak} KiB (target <= 16384 KiB)"
echo "system calls of one two-line run (strace -c):"
sed 's/^/  /' <<< "$calls"
