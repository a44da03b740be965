#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times ZENDUP.EXE cleaning a 1 MB listing (one entry in ten stamped) in headless DOSBox at
# cycles=fixed 20000 on the normal core, counted in BIOS ticks (54.9 ms each) that TICKS.COM
# reads inside the session before and after (DOSBox's own COPY would cost no emulated time,
# so there is no copy to compare with). The cleaned listing must equal what the Linux zendup
# makes of it.
# Prints min, median and max of the ticks and the median against the target of 11.
# Usage: bash bench/dos_clean_bench.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
bash scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target zendup dos_programs >/dev/null
dos=${BENCH_DOS_DIR:-$PWD/build/release/bin/dos}
zendup=$PWD/build/release/bin/zendup

work=$(mktemp -d /tmp/dos-clean-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C
# Entries as a board files them: one in ten stamped, each with an uploader line.
awk -v size=$((1024 * 1024)) 'BEGIN {
  mark = " \360 WARNING: NEW UPLOAD HAS NOT BEEN SCANNED \360"
  indent = "                               "
  for (n = 0; written < size; n++) {
    first = sprintf("%-12s%9d  11-%02d-26 ", sprintf("UPLD%04d.ZIP", n % 10000), n * 13 % 999999, n % 28 + 1)
    about = sprintf(" Upload %d of the benchmark listing", n)
    if (n % 10 == 0) out = first mark "\r\n" indent "|" about "\r\n"
    else out = first about "\r\n"
    out = out indent "| Uploaded by: SOMEONE ON NODE 2\r\n"
    printf "%s", out
    written += length(out)
  }
}' > "$work/listing"
cp "$work/listing" "$work/linux"
setsid -w "$zendup" "$work/linux" < /dev/null > /dev/null 2>&1

drive=$work/c
mkdir "$drive"
cp "$dos/ZENDUP.EXE" "$dos/test/TICKS.COM" "$drive/"
cat > "$work/dosbox.conf" <<CONF
[sdl]
fullscreen=false
output=surface
[dosbox]
machine=svga_s3
memsize=16
[cpu]
core=normal
cycles=fixed 20000
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
disney=false
[sblaster]
sbtype=none
oplmode=none
[gus]
gus=false
[midi]
mpu401=none
mididevice=none
[joystick]
joysticktype=none
[autoexec]
mount c "$drive"
c:
CALL RUN.BAT
exit
CONF
printf '@ECHO OFF\r\nTICKS T.TXT\r\nZENDUP --wait=5 DIR1\r\nTICKS T.TXT\r\n' > "$drive/RUN.BAT"

cleaned=()
for _ in $(seq "$runs"); do
  cp "$work/listing" "$drive/DIR1"
  rm -f "$drive/T.TXT" "$drive/DIR1.BAK"
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -k 5 300 \
    dosbox -conf "$work/dosbox.conf" -noconsole > /dev/null 2>&1
  cmp -s "$drive/DIR1" "$work/linux" || { echo "ZENDUP.EXE's DIR1 differs from zendup's" >&2; exit 1; }
  mapfile -t ticks < <(tr -d '\r' < "$drive/T.TXT")
  cleaned+=($((ticks[1] - ticks[0])))
done
summary() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END {
  printf "min %d  median %d  max %d ticks (median %.2f s)", v[1], v[int((NR + 1) / 2)], v[NR],
    v[int((NR + 1) / 2)] * 0.054925 }'; }
echo "listing: $(stat -c %s "$work/listing") bytes, $runs runs, cycles=fixed 20000"
echo "ZENDUP: $(summary "${cleaned[@]}")"
printf '%s\n' "${cleaned[@]}" | sort -n | awk '{ v[NR] = $1 } END { m = v[int((NR + 1) / 2)]
  printf "ZENDUP median %d ticks (target <= 11: %s)\n", m, m <= 11 ? "met" : "MISSED" }'
