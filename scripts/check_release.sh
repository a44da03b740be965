#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks what a sysop gets: the manual pages, the release build the README installs, that
# install, and the Debian package built from the same tree. Prints the installed sizes.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
fail() {
  echo "check_release: $*" >&2
  exit 1
}
stage=$(mktemp -d "${TMPDIR:-/tmp}/check-release.XXXXXX")
trap 'rm -rf "$stage"' EXIT
version=$(sed -n 's/^ *VERSION \([0-9.]*\)$/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no project version in CMakeLists.txt"

echo "== manual pages" >&2
for page in man/*.1; do
  lint=$(mandoc -T lint -W style "$page" 2>&1 || true)
  [ -z "$lint" ] || fail "mandoc finds fault with $page:"$'\n'"$lint"
  lint=$(groff -ww -man -z "$page" 2>&1 || true)
  [ -z "$lint" ] || fail "groff finds fault with $page:"$'\n'"$lint"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES \
    "SEE ALSO"; do
    grep -qx "\.SH \"\?$section\"\?" "$page" || fail "$page has no $section section"
  done
done

echo "== release build and install" >&2
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release -j "$jobs" >/dev/null
DESTDIR="$stage/install" cmake --install build/release --prefix /usr/local --strip >/dev/null
# What the install must hold at the least; the package holds what the install holds.
required_files="usr/local/bin/moktap
usr/local/bin/zendup
usr/local/share/doc/board-tools/changelog.gz
usr/local/share/doc/board-tools/copyright
usr/local/share/man/man1/moktap.1.gz
usr/local/share/man/man1/zendup.1.gz
usr/local/share/board-tools/dos/MOKTAP.EXE
usr/local/share/board-tools/dos/ZENDUP.EXE"
installed=$(cd "$stage/install" && find . -type f | sed 's|^\./||' | sort)
while read -r file; do
  grep -qx "$file" <<<"$installed" || fail "the install lacks $file; it holds"$'\n'"$installed"
done <<<"$required_files"
for program in moktap zendup; do
  binary=$stage/install/usr/local/bin/$program
  # A sanitizer or debug build must never be what gets installed.
  if readelf -d "$binary" | grep -E 'NEEDED.*lib(asan|ubsan)'; then
    fail "$program is linked with a sanitizer"
  fi
  [ "$("$binary" --version </dev/null | head -n 1)" = "$program $version" ] ||
    fail "$program --version does not say $version"
  echo "installed $program: $(stat -c %s "$binary") bytes" >&2
done

echo "== Debian package" >&2
rm -rf build/release/package
(cd build/release && cpack -G DEB >/dev/null)
deb=$(ls build/release/package/*.deb)
packaged=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort)
[ "$packaged" = "${installed//usr\/local/usr}" ] ||
  fail "the package holds"$'\n'"$packaged"$'\n'"and the install"$'\n'"$installed"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package is not version $version"
dpkg-deb -f "$deb" Depends | grep -q libc6 || fail "the package does not depend on libc6"
[ "$(dpkg-deb -f "$deb" Maintainer)" = "$(sed -n 's/^BOARD_MAINTAINER:STRING=//p' build/release/CMakeCache.txt)" ] ||
  fail "the package's maintainer is not BOARD_MAINTAINER"
lintian --fail-on error "$deb" >"$stage/lintian" 2>&1 || fail "lintian:"$'\n'"$(cat "$stage/lintian")"
sed 's/^/lintian: /' "$stage/lintian" >&2
dpkg-deb -x "$deb" "$stage/unpacked"
for program in moktap zendup; do
  [ "$("$stage/unpacked/usr/bin/$program" --version </dev/null | head -n 1)" = "$program $version" ] ||
    fail "the packaged $program does not answer --version"
done
echo "package $(basename "$deb"): $(stat -c %s "$deb") bytes" >&2
