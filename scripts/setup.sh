#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages a task needs, when they are missing: `build` for the
# programs alone (the demo, an install), `test` (the default) for everything the test
# command builds and checks.
set -euo pipefail

# The release build makes the DOS programs too (g++ -m16 needs g++-multilib's headers) and
# cpack's Debian package needs dpkg-dev.
build_packages=(cmake make g++ g++-multilib dpkg-dev gzip)
test_packages=("${build_packages[@]}" pkg-config libgtest-dev libgmock-dev libvterm-dev util-linux
               strace dosbox clang clang-tidy lintian mandoc groff-base
               g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 wine32:i386 googletest locales)
case "${1:-test}" in
  build) packages=("${build_packages[@]}") ;;
  test) packages=("${test_packages[@]}") ;;
  *) echo "usage: setup.sh [build|test]" >&2; exit 64 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}" >&2
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
# The 32-bit wine loader, for the 32-bit Windows tests, comes from the i386 architecture.
if [[ " ${missing[*]} " == *" wine32:i386 "* ]] &&
  ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${as_root[@]}" dpkg --add-architecture i386
fi
if [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
else
  sudo apt-get update -qq
  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi
