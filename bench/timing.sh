# SPDX-License-Identifier: MIT
# Timing and reporting for the benchmark scripts, which source this file.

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
# A ratio of two medians against its target: ratio WHAT NUMERATOR DENOMINATOR TARGET
ratio() {
  awk -v a="$2" -v b="$3" -v t="$4" -v w="$1" 'BEGIN {
    r = a / b; printf "%-44s %.2f  (target <= %.2f: %s)\n", w, r, t, r <= t ? "met" : "MISSED" }'
}
