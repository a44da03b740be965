#!/usr/bin/env bash
# Stamps a 10 MB description and compares the time with cp of the same file (and with cp
# followed by a flush of the copy to disk, which the stamper also does before it replaces
# the description); reports the stamper's peak memory.
# Usage: bash bench/stamp_bench.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
bash scripts/setup.sh
if [ ! -x /usr/bin/time ] && [ "$(id -u)" -eq 0 ]; then apt-get install -y -qq time >/dev/null; fi
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target moktap >/dev/null
moktap=$PWD/build/release/bin/moktap

work=$(mktemp -d "${TMPDIR:-/tmp}/stamp-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
awk 'BEGIN {
  printf "BENCH.ZIP       123456  12-23-26  A description of ten megabytes\r\n";
  for (i = 0; i < 140000; i++)
    printf "                               | continuation line %07d of the upload text\r\n", i;
}' > original
size=$(stat -c %s original)

now() { date +%s%N; }
best() { sort -n | head -n 1; }
cp_times=() sync_times=() stamp_times=() peak=0
for _ in $(seq "$runs"); do
  rm -f copy; sync
  start=$(now); cp original copy; cp_times+=($(( $(now) - start )))
  rm -f copy; sync
  start=$(now); cp original copy; sync copy; sync_times+=($(( $(now) - start )))
  cp original UPDESC.1; sync
  # Without a terminal (a session of its own), as from cron or a board's batch.
  start=$(now); PCBNODE=1 setsid -w "$moktap" 2>/dev/null; stamp_times+=($(( $(now) - start )))
  cp original UPDESC.1; sync
  PCBNODE=1 /usr/bin/time -o memory -f '%M' setsid -w "$moktap" 2>/dev/null
  kb=$(cat memory); [ "$kb" -gt "$peak" ] && peak=$kb
done
ms() { awk -v ns="$1" 'BEGIN { printf "%.1f ms", ns / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
cp_best=$(printf '%s\n' "${cp_times[@]}" | best)
sync_best=$(printf '%s\n' "${sync_times[@]}" | best)
stamp_best=$(printf '%s\n' "${stamp_times[@]}" | best)
echo "description: $size bytes, best of $runs runs"
echo "cp:                $(ms "$cp_best")"
echo "cp, then sync:     $(ms "$sync_best")"
echo "moktap:            $(ms "$stamp_best")   ($(ratio "$stamp_best" "$cp_best")x cp, $(ratio "$stamp_best" "$sync_best")x cp+sync; target within 3x cp)"
echo "moktap peak memory: ${peak} KiB (target under 16384 KiB)"
