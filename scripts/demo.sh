#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up, builds and runs the programs on the bundled demo board in a scratch directory:
# the stamper marks node 1's upload description, the board files it into the listing
# (here: appended, as PCBoard does), and the cleaner restores the listing, keeping the old
# one as DIR1.BAK. On a terminal each program's screen stays until Enter is pressed. The
# scratch board is removed at the end; `demo.sh --keep` keeps it to look at.
set -euo pipefail
cd "$(dirname "$0")/.."
keep=no
case "${1:-}" in
  --keep) keep=yes ;;
  "") ;;
  *) echo "usage: demo.sh [--keep]" >&2; exit 64 ;;
esac
bash scripts/setup.sh build
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target moktap zendup >/dev/null
bin=$PWD/build/release/bin

scratch=$(mktemp -d "${TMPDIR:-/tmp}/demo-board.XXXXXX")
if [ "$keep" = no ]; then trap 'rm -rf "$scratch"' EXIT; fi
cp -r demo/board/. "$scratch/"
cd "$scratch"
show() { iconv -f CP437 -t UTF-8 "$1"; }
# On a terminal, waits for Enter so that what is on the screen can be read.
pause() { if [ -t 0 ] && [ -t 1 ]; then read -r -p "-- press Enter to go on --" _; fi; }

echo "== The demo board is in $scratch"
echo "== UPDESC.1, node 1's upload description:"
show UPDESC.1
pause
PCBNODE=1 "$bin/moktap"
pause
echo "== UPDESC.1 after moktap:"
show UPDESC.1
cat UPDESC.1 >> DIR1
pause
"$bin/zendup" dir1
pause
echo "== DIR1 after zendup (the old listing is kept as DIR1.BAK):"
show DIR1
ls -l "$scratch"
if [ "$keep" = yes ]; then
  echo "== The demo board stays in $scratch"
else
  echo "== The demo board is removed (bash scripts/demo.sh --keep keeps it)"
fi
