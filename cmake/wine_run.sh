#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs one Windows program under wine for the build and the tests:
#   wine_run.sh PREFIX PROGRAM.exe ARGUMENTS...
# The wine server is started to outlive single runs, and it and wine's start-up services are
# started with their output sent away; otherwise they keep the caller's output pipe open and
# ctest waits for them after every test. The run is bounded (50 s, within the tests' 60) so
# that a hang fails one test.
set -eu
prefix=$1
shift
export WINEPREFIX="$prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
# No .NET or HTML engine installer dialogs while a prefix is made.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
mkdir -p "$prefix"
(
  # Parallel tests make the prefix once, one after the other. The server and the services
  # must not inherit the lock either, or they hold it for good.
  flock 9
  wineserver -p300 </dev/null >/dev/null 2>&1 9>&- || true
  # Starts the prefix's services now (and makes the prefix the first time), with their output
  # sent away, rather than as children of the program.
  wine wineboot </dev/null >/dev/null 2>&1 9>&-
) 9>"$prefix.lock"
# Under load wine now and then fails to start the program at all ("ShellExecuteEx failed",
# said on standard output); the program never ran then, so it is started again. Its own
# failures pass through as they are. Its output is held back until the run ends, to look for
# that message.
output=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")
errors=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")
trap 'rm -f "$output" "$errors"' EXIT
attempt=1
while :; do
  status=0
  timeout -k 5 "${WINE_RUN_TIMEOUT:-50}" wine "$@" >"$output" 2>"$errors" || status=$?
  if [ "$attempt" -lt 3 ] && grep -q "ShellExecuteEx failed" "$output" "$errors"; then
    attempt=$((attempt + 1))
    sleep 1
    continue
  fi
  cat "$output"
  cat "$errors" >&2
  exit "$status"
done
