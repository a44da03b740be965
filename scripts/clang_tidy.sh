#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs clang-tidy with the checks of .clang-tidy over every source a configured tree compiles
# (its compile_commands.json), in parallel; any finding fails the run. Only a Linux tree: the
# DOS programs are built apart (g++ -m16) and the Windows sources need the Windows headers.
# Usage: clang_tidy.sh TREE [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
tree=${1:?usage: clang_tidy.sh TREE [JOBS]}
jobs=${2:-$(nproc)}
commands=$tree/compile_commands.json
[ -f "$commands" ] || { echo "clang_tidy: no $commands (configure $tree first)" >&2; exit 1; }

# Each file's findings are printed together, and only when it has any.
# shellcheck disable=SC2016
check_one='out=$(clang-tidy -p "$0" --quiet --warnings-as-errors="*" "$1" 2>&1) && exit 0
printf "%s\n" "$out" | grep -v " warnings\? generated\.$" >&2; exit 1'
if ! sed -n 's/^ *"file": "\(.*\)",\?$/\1/p' "$commands" | sort -u |
  xargs -d '\n' -P "$jobs" -n 1 bash -c "$check_one" "$tree"; then
  echo "clang_tidy: findings in $tree (above); fix them, or suppress a wrong one with" \
    "NOLINT(check-name) and the reason on its line" >&2
  exit 1
fi
