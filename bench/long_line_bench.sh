#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs both programs on a line of 300 MB (a listing whose stamped entry has a 300 MB
# continuation line, and a description whose first line is 300 MB long), checks that the
# results are exact, and reports each program's peak memory (target: 16 MB at most).
# Usage: bash bench/long_line_bench.sh [megabytes]
set -euo pipefail
cd "$(dirname "$0")/.."
megabytes=${1:-300}
bash scripts/setup.sh
if [ ! -x /usr/bin/time ] && [ "$(id -u)" -eq 0 ]; then apt-get install -y -qq time >/dev/null; fi
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target zendup moktap >/dev/null
zendup=$PWD/build/release/bin/zendup
moktap=$PWD/build/release/bin/moktap

work=$(mktemp -d "${TMPDIR:-/tmp}/long-line-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
export LC_ALL=C
head -c "$((megabytes * 1024 * 1024))" /dev/zero | tr '\0' 'x' > text
head32='FILENAME.ZIP     1234  12-01-26 '
stamp=$' \xF0 WARNING: NEW UPLOAD HAS NOT BEEN SCANNED \xF0'
indent='                               '

# The listing: a stamped entry whose continuation line is the long text.
{ printf 'header\r\n%s%s\r\n%s|' "$head32" "$stamp" "$indent"; cat text
  printf '\r\nOTHER.ZIP         99  12-02-26  Another entry\r\n'; } > DIR1
{ printf 'header\r\n%s ' "$head32"; tail -c +2 text
  printf '\r\nOTHER.ZIP         99  12-02-26  Another entry\r\n'; } > expected.DIR1
# The description: its first line holds the long text.
{ printf '%s' "$head32"; cat text; printf '\r\nsecond line\r\n'; } > original.UPDESC
{ printf '%s%s\r\n%s|' "$head32" "$stamp" "$indent"; cat text; printf '\r\nsecond line\r\n'; } \
  > expected.UPDESC
rm text
size=$(stat -c %s DIR1)

/usr/bin/time -o zendup.memory -f '%M %e' setsid -w "$zendup" DIR1 2>/dev/null
cmp -s DIR1 expected.DIR1 && zendup_result=exact || zendup_result=DIFFERENT
rm -f DIR1 DIR1.BAK expected.DIR1

cp original.UPDESC UPDESC.1
PCBNODE=1 /usr/bin/time -o moktap.memory -f '%M %e' setsid -w "$moktap" 2>/dev/null
cmp -s UPDESC.1 expected.UPDESC && moktap_result=exact || moktap_result=DIFFERENT

read -r zendup_kb zendup_s < zendup.memory
read -r moktap_kb moktap_s < moktap.memory
echo "line: $((megabytes * 1024 * 1024)) bytes (listing $size bytes)"
echo "zendup: peak memory ${zendup_kb} KiB, ${zendup_s} s, result $zendup_result (target under 16384 KiB)"
echo "moktap: peak memory ${moktap_kb} KiB, ${moktap_s} s, result $moktap_result (target under 16384 KiB)"
[ "$zendup_result" = exact ] && [ "$moktap_result" = exact ]
