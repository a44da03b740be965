#!/usr/bin/env bash
# Cleans a generated 1,000,000-line listing (about 60 MB, one entry in ten stamped) and
# compares, side by side in one run, zendup without a terminal (scan, flush and swap),
# `cat listing > copy` (also followed by a flush of the copy), and an awk program doing the
# same restore; reports zendup's peak memory, and how many frames a second it draws on a
# terminal.
# Usage: bash bench/clean_bench.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
bash scripts/setup.sh
if [ ! -x /usr/bin/time ] && [ "$(id -u)" -eq 0 ]; then apt-get install -y -qq time >/dev/null; fi
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target zendup >/dev/null
zendup=$PWD/build/release/bin/zendup

work=$(mktemp -d "${TMPDIR:-/tmp}/clean-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
export LC_ALL=C
awk 'BEGIN {
  stamp = " \360 WARNING: NEW UPLOAD HAS NOT BEEN SCANNED \360";
  pad = "                               ";
  printf "\r\n                 Benchmark Board - File Area 1\r\n\r\n";
  lines = 3;
  for (entry = 0; lines < 1000000; entry++) {
    head = sprintf("%-12.12s%9d  12-%02d-26 ", sprintf("FILE%04d.ZIP", entry % 10000),
                   entry * 7 % 9999999, entry % 28 + 1);
    text = sprintf(" Description of upload number %d for the board", entry);
    if (entry % 10 == 0) {
      printf "%s%s\r\n%s|%s\r\n", head, stamp, pad, text; lines += 2;
    } else {
      printf "%s%s\r\n", head, text; lines += 1;
    }
    printf "%s| Uploaded by: A CALLER OF THE BOARD\r\n", pad; lines++;
    if (lines < 1000000) { printf "%s|\r\n", pad; lines++; }
  }
}' > listing
size=$(stat -c %s listing)
line_count=$(awk 'END { print NR }' RS='\r\n' listing)

restore_awk='BEGIN { RS = "\r\n"; ORS = "\r\n" }
{ if (substr($0, 34, 10) == "\360 WARNING:" && (getline next_line) > 0) print substr($0, 1, 33) substr(next_line, 34); else print }'

now() { date +%s%N; }
best() { sort -n | head -n 1; }
zendup_times=() scan_times=() cat_times=() sync_times=() awk_times=() peak=0
for _ in $(seq "$runs"); do
  # zendup replaces the listing: each run starts from the stamped one.
  cp listing LISTING; sync
  start=$(now); setsid -w "$zendup" LISTING 2>/dev/null; zendup_times+=($(( $(now) - start )))
  rm -f copy; sync
  start=$(now); cat listing > copy; cat_times+=($(( $(now) - start )))
  rm -f copy; sync
  start=$(now); cat listing > copy; sync copy; sync_times+=($(( $(now) - start )))
  start=$(now); awk "$restore_awk" listing > awk.copy; awk_times+=($(( $(now) - start )))
  # A listing without stamps: the scan alone, the copy then deleted.
  start=$(now); setsid -w "$zendup" awk.copy 2>/dev/null; scan_times+=($(( $(now) - start )))
  cp listing LISTING; sync
  /usr/bin/time -o memory -f '%M' setsid -w "$zendup" LISTING 2>/dev/null
  kb=$(cat memory); [ "$kb" -gt "$peak" ] && peak=$kb
done
[ -e AWK.COPY.BAK ] && echo "warning: the listing without stamps was replaced" >&2
cmp -s LISTING awk.copy || echo "warning: zendup's listing and awk's copy differ" >&2

# On a terminal: count the writes to it (the frames) over the run's time.
if command -v script >/dev/null && command -v strace >/dev/null; then
  cp listing LISTING; sync
  start=$(now)
  script -qfec "strace -qq -o trace -e trace=openat,write $zendup LISTING" /dev/null >/dev/null 2>&1
  elapsed=$(( $(now) - start ))
  tty_fd=$(sed -n 's/^openat(.*"\/dev\/tty".* = \([0-9]*\)$/\1/p' trace | head -n 1)
  frames=$(grep -c "^write($tty_fd," trace || true)
  frame_line="on a terminal: $frames frames in $(awk -v ns="$elapsed" 'BEGIN { printf "%.2f s", ns / 1e9 }') under strace ($(awk -v f="$frames" -v ns="$elapsed" 'BEGIN { printf "%.0f", f / (ns / 1e9) }') a second; target about 60 at most)"
else
  frame_line="on a terminal: not measured (needs script and strace)"
fi

ms() { awk -v ns="$1" 'BEGIN { printf "%.0f ms", ns / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
zendup_best=$(printf '%s\n' "${zendup_times[@]}" | best)
cat_best=$(printf '%s\n' "${cat_times[@]}" | best)
sync_best=$(printf '%s\n' "${sync_times[@]}" | best)
scan_best=$(printf '%s\n' "${scan_times[@]}" | best)
awk_best=$(printf '%s\n' "${awk_times[@]}" | best)
echo "listing: $size bytes, $line_count lines, best of $runs runs"
echo "cat:             $(ms "$cat_best")"
echo "cat, then sync:  $(ms "$sync_best")   (zendup flushes its copy before the swap)"
echo "awk:             $(ms "$awk_best")"
echo "zendup:          $(ms "$zendup_best")   ($(ratio "$zendup_best" "$cat_best")x cat, target within 2x; $(ratio "$zendup_best" "$sync_best")x cat+sync; $(ratio "$zendup_best" "$awk_best")x awk)"
echo "zendup, no stamps: $(ms "$scan_best")   ($(ratio "$scan_best" "$cat_best")x cat: the scan alone, nothing flushed or swapped)"
echo "zendup peak memory: ${peak} KiB (target under 16384 KiB)"
echo "$frame_line"
