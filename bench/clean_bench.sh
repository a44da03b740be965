#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cleans a generated 1,000,000-line listing (about 69 MB, one entry in ten stamped) and
# compares, side by side in one run:
# - on tmpfs: zendup without a terminal, `cat listing > copy`, and bench/tight_restore.cc,
#   the same restore and file dance written as tightly as we can (its result must equal
#   zendup's), and for reference a plain copy through a 1 MB buffer (dd), which looks at
#   no byte;
# - on the disk: zendup against `cat listing > copy && sync copy`;
# - zendup on an 80x25 terminal against its own run without one, both timed from inside the
#   harness that gives the terminal or takes it away (script alone takes about 20 ms to start
#   and end, which is no part of zendup's run), and the bytes it sends to the terminal for a
#   listing a tenth as long;
# - zendup's peak memory.
# Every program reads a listing just copied with cp (a file cp made reads slower than the one
# awk wrote), so that none reads an input the others do not.
# Prints min, median and max of each and, against their targets, the medians of the ratios of
# the runs timed side by side (and the ratios of the medians).
# Usage: bash bench/clean_bench.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/timing.sh
runs=${1:-7}
bash scripts/setup.sh
if [ ! -x /usr/bin/time ] && [ "$(id -u)" -eq 0 ]; then apt-get install -y -qq time >/dev/null; fi
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target zendup >/dev/null
zendup=$PWD/build/release/bin/zendup
tight=$PWD/build/release/tight_restore
c++ -O2 -std=c++20 -o "$tight" bench/tight_restore.cc

memory=$(mktemp -d /dev/shm/clean-bench.XXXXXX)
disk=$(mktemp -d "${BENCH_DISK_DIR:-/var/tmp}/clean-bench.XXXXXX")
trap 'rm -rf "$memory" "$disk"' EXIT
export LC_ALL=C
benchmark_listing 1000000 > "$memory/listing"
benchmark_listing 100000 > "$memory/short"
cp "$memory/listing" "$disk/listing"
size=$(stat -c %s "$memory/listing")

# Without a terminal: a session of its own, as from cron.
no_terminal() { setsid -w "$@" 2>/dev/null; }
# An 80x25 terminal: script's pseudo-terminal, its output kept.
on_terminal() { # output command...
  local out=$1
  shift
  script -qfec "stty rows 25 cols 80; $*" /dev/null > "$out" 2>/dev/null
}
# Runs a command inside a harness and writes the command's own time in ns to a file, read
# back by from_inside: the same shell and clock on both sides of the terminal comparison.
cat > "$memory/inside.sh" <<'SCRIPT'
into=$1
shift
start=$(date +%s%N)
"$@"
echo $(( $(date +%s%N) - start )) > "$into"
SCRIPT
from_inside() { local -n times=$1; times+=($(cat "$2")); }
fresh() { cp "$1/listing" "$1/LISTING"; rm -f "$1/LISTING.BAK"; }

zendup_t=() tight_t=() cat_t=() dd_t=() disk_zendup_t=() disk_cat_t=() terminal_t=() quiet_t=()
peak=0
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for _ in $(seq "$runs"); do
  cd "$memory"
  fresh "$memory"; rm -f copy; timed cat_t sh -c 'cat LISTING > copy'
  fresh "$memory"; rm -f copy; timed dd_t sh -c 'dd if=LISTING of=copy bs=1M status=none'
  fresh "$memory"; timed zendup_t no_terminal "$zendup" LISTING
  cp LISTING zendup.result
  # Started the way zendup is, so that neither pays for a start the other is spared.
  fresh "$memory"; timed tight_t no_terminal "$tight" LISTING >/dev/null
  cp LISTING tight.result
  fresh "$memory"; no_terminal sh inside.sh quiet.ns "$zendup" LISTING
  from_inside quiet_t quiet.ns
  fresh "$memory"; on_terminal tty.out sh inside.sh terminal.ns "$zendup" LISTING
  from_inside terminal_t terminal.ns
  fresh "$memory"
  /usr/bin/time -o memory.kb -f '%M' setsid -w "$zendup" LISTING 2>/dev/null
  kb=$(cat memory.kb); [ "$kb" -gt "$peak" ] && peak=$kb
  cd "$disk"
  fresh "$disk"; rm -f copy; sync; timed disk_cat_t sh -c 'cat LISTING > copy && sync copy'
  fresh "$disk"; sync; timed disk_zendup_t no_terminal "$zendup" LISTING
done
cd "$memory"
cmp -s zendup.result tight.result || echo "warning: zendup's listing and tight_restore's differ" >&2
long_bytes=$(stat -c %s tty.out)
cp short LISTING; on_terminal short.out "$zendup" LISTING
short_bytes=$(stat -c %s short.out)

echo "listing: $size bytes, 1,000,000 lines; $runs runs each, interleaved"
echo "load average before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
row "cat (tmpfs)" "${cat_t[@]}"
row "dd bs=1M (tmpfs)" "${dd_t[@]}"
row "tight_restore (tmpfs)" "${tight_t[@]}"
row "zendup, no terminal (tmpfs)" "${zendup_t[@]}"
row "zendup, no terminal, inside" "${quiet_t[@]}"
row "zendup, 80x25 terminal, inside" "${terminal_t[@]}"
row "cat && sync (disk)" "${disk_cat_t[@]}"
row "zendup (disk)" "${disk_zendup_t[@]}"
paired "zendup / cat" zendup_t cat_t 1.10
paired "zendup / tight_restore" zendup_t tight_t 1.15
awk -v a="$(median "${tight_t[@]}")" -v b="$(median "${dd_t[@]}")" -v c="$(median "${cat_t[@]}")" \
  'BEGIN { printf "for reference: tight_restore / dd %.2f, dd / cat %.2f\n", a / b, b / c }'
paired "zendup on disk / cat && sync" disk_zendup_t disk_cat_t 1.10
paired "zendup on a terminal / without one" terminal_t quiet_t 1.05
echo "bytes sent to the terminal: $long_bytes for 1,000,000 lines, $short_bytes for 100,000"
echo "zendup peak memory: ${peak} KiB (target <= 16384 KiB)"
