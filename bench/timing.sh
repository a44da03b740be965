# SPDX-License-Identifier: MIT
# Timing, reporting and the benchmark listing for the benchmark scripts, which source this file.

now() { date +%s%N; }
# Runs a command and appends its time in ns to the named array: timed ARRAY command...
timed() {
  local -n into=$1
  shift
  local start
  start=$(now)
  "$@"
  into+=($(( $(now) - start )))
}
# Prints "min median max" in ms of the given ns values.
stats() {
  printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END {
    printf "%.1f %.1f %.1f", v[1] / 1e6, v[int((NR + 1) / 2)] / 1e6, v[NR] / 1e6 }'
}
median() { stats "$@" | awk '{ print $2 }'; }
# One row of min, median and max: row LABEL values...
row() {
  local label=$1
  shift
  read -r lo mid hi <<< "$(stats "$@")"
  printf '%-34s min %7s ms  median %7s ms  max %7s ms\n' "$label" "$lo" "$mid" "$hi"
}
# The median of the ratios of runs timed side by side, the i-th of one array against the
# i-th of the other: a slow spell of the machine slows both runs of a pair, so this varies
# less from one benchmark run to the next than the ratio of the medians. Judges it against
# its target and prints the ratio of the medians beside it: paired WHAT ARRAY ARRAY TARGET
paired() {
  local -n over=$2 under=$3
  local i
  local -a quotients=()
  for i in "${!over[@]}"; do
    quotients+=("$(awk -v a="${over[i]}" -v b="${under[i]}" 'BEGIN { printf "%.6f", a / b }')")
  done
  awk -v w="$1" -v t="$4" -v a="$(median "${over[@]}")" -v b="$(median "${under[@]}")" \
    -v q="$(printf '%s\n' "${quotients[@]}" | sort -g | awk '{ v[NR] = $1 }
      END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')" 'BEGIN {
    printf "%-44s %.2f  (target <= %.2f: %s; ratio of the medians %.2f)\n", w, q, t,
      q <= t ? "met" : "MISSED", a / b }'
}
# A ratio of two medians against its target: ratio WHAT NUMERATOR DENOMINATOR TARGET
ratio() {
  awk -v a="$2" -v b="$3" -v t="$4" -v w="$1" 'BEGIN {
    r = a / b; printf "%-44s %.2f  (target <= %.2f: %s)\n", w, r, t, r <= t ? "met" : "MISSED" }'
}
# A listing of the given number of lines, one entry in ten stamped: benchmark_listing LINES
benchmark_listing() {
  awk -v total="$1" 'BEGIN {
    stamp = " \360 WARNING: NEW UPLOAD HAS NOT BEEN SCANNED \360";
    pad = "                               ";
    printf "\r\n                 Benchmark Board - File Area 1\r\n\r\n";
    lines = 3;
    for (entry = 0; lines < total; entry++) {
      head = sprintf("%-12.12s%9d  12-%02d-26 ", sprintf("FILE%04d.ZIP", entry % 10000),
                     entry * 7 % 9999999, entry % 28 + 1);
      text = sprintf(" Description of upload number %d for the board", entry);
      if (entry % 10 == 0) {
        printf "%s%s\r\n%s|%s\r\n", head, stamp, pad, text; lines += 2;
      } else {
        printf "%s%s\r\n", head, text; lines += 1;
      }
      printf "%s| Uploaded by: A CALLER OF THE BOARD\r\n", pad; lines++;
      if (lines < total) { printf "%s|\r\n", pad; lines++; }
    }
  }'
}
# Sets up the machine and builds the release program TARGET, with /usr/bin/time for the peak
# memory: release_program TARGET
release_program() {
  bash scripts/setup.sh
  if [ ! -x /usr/bin/time ] && [ "$(id -u)" -eq 0 ]; then apt-get install -y -qq time >/dev/null; fi
  cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build build/release -j "$(nproc)" --target "$1" >/dev/null
}
