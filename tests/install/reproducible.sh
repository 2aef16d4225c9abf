#!/bin/sh
# Builds the source twice, as differently as one machine allows: in two
# directories of different names and depths, one after the other, by two
# users when run as root (the second as nobody), with different umasks,
# locales and time zones; each time the plain CMake build with its CPack
# package and the Debian package (dpkg-buildpackage -b, without the tests).
# The programs and packages must be identical byte for byte; where they are
# not, diffoscope names the difference.
# Usage: reproducible.sh SOURCE-DIR WORK-DIR
set -eu
src=$(cd "$1" && pwd) work=$2
arch=$(dpkg --print-architecture)
jobs=$(nproc); [ "$jobs" -le 6 ] || jobs=6
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)

# The source as a release has it: a git checkout's files (with the work
# tree's changes), or the unpacked tarball's, never a build's outputs.
copy_source() {  # DEST
  mkdir -p "$1"
  if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$src" && git ls-files -z --cached --others --exclude-standard) |
      (cd "$src" && tar --null --no-recursion -T - -cf - 2>/dev/null) | tar -xf - -C "$1"
  else
    (cd "$src" && tar --exclude='./build*' --exclude='./obj-*' --exclude=./debian/dentaku \
       --exclude=./debian/.debhelper --exclude=./debian/tmp -cf - .) | tar -xf - -C "$1"
  fi
}

# A locale other than the first build's C.UTF-8, where one is installed.
other_locale=$(locale -a 2>/dev/null | grep -Evx 'C|C\.utf8|C\.UTF-8|POSIX' | head -n 1 || true)
[ -n "$other_locale" ] || other_locale=C

as_user=""
if [ "$(id -u)" -eq 0 ]; then as_user="setpriv --reuid=nobody --regid=nogroup --clear-groups"; fi

build() {  # NAME DIR UMASK LOCALE TZ [USER-PREFIX]
  name=$1 dir=$2 mask=$3 loc=$4 zone=$5
  shift 5
  copy_source "$dir"
  mkdir -p "$dir/../home" "$dir/../out"
  [ -z "$*" ] || chown -R nobody:nogroup "$dir/.." 2>/dev/null || true
  echo "== build $name: $dir, umask $mask, LC_ALL=$loc, TZ=$zone, user $(if [ -n "$*" ]; then echo nobody; else id -un; fi)"
  # shellcheck disable=SC2068
  $@ env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$dir/../home" LC_ALL="$loc" TZ="$zone" \
    sh -c 'umask "$1" && cd "$2" &&
      cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDENTAKU_BUILD_TESTS=OFF \
            -DDENTAKU_BUILD_BENCH=OFF -DDENTAKU_BUILD_FUZZ=OFF >../out/cmake.log 2>&1 &&
      cmake --build build --parallel "$3" >>../out/cmake.log 2>&1 &&
      (cd build && cpack -G DEB -B "$2/../out/cpack") >>../out/cmake.log 2>&1 &&
      cp build/bin/dentaku ../out/dentaku && rm -rf build &&
      DEB_BUILD_OPTIONS="nocheck parallel=$3" dpkg-buildpackage -b -us -uc -Pnocheck >../out/dpkg.log 2>&1' \
    sh "$mask" "$dir" "$jobs" || {
      echo "FAIL: build $name failed; the end of its logs:"
      tail -n 30 "$dir/../out/cmake.log" "$dir/../out/dpkg.log" 2>/dev/null
      exit 1
    }
}
build a "$work/a/dentaku" 022 C.UTF-8 UTC
build b "$work/second build of/x/dentaku-copy" 002 "$other_locale" Asia/Tokyo $as_user

fail=0
compare() {  # WHAT FILE-A FILE-B
  if [ ! -f "$2" ] || [ ! -f "$3" ]; then
    echo "FAIL: $1: missing $(ls "$2" "$3" 2>&1 | grep -i 'no such' || true)"
    fail=1
  elif cmp -s "$2" "$3"; then
    echo "same: $1 ($(sha256sum <"$2" | cut -c1-16)...)"
  else
    echo "FAIL: $1 differs between the builds"
    if command -v diffoscope >/dev/null; then
      diffoscope --no-progress --text - --max-text-report-size 20000 "$2" "$3" || true
    else
      echo "(install diffoscope-minimal to see how)"
    fi
    fail=1
  fi
}
a=$work/a/out b="$work/second build of/x/out"
compare "program of the plain build (with its debugging information)" "$a/dentaku" "$b/dentaku"
for deb in "$a"/cpack/*.deb; do
  compare "CPack package $(basename "$deb")" "$deb" "$b/cpack/$(basename "$deb")"
done
for deb in "$work"/a/*.deb "$work"/a/*.ddeb; do
  [ -f "$deb" ] || continue
  compare "Debian package $(basename "$deb")" "$deb" "$work/second build of/x/$(basename "$deb")"
done
compare "program in the Debian build" "$work/a/dentaku/debian/dentaku/usr/bin/dentaku" \
  "$work/second build of/x/dentaku-copy/debian/dentaku/usr/bin/dentaku"
ls "$work"/a/dentaku_*_"$arch".deb >/dev/null 2>&1 || { echo "FAIL: no Debian package was built"; fail=1; }
[ "$fail" -eq 0 ] && echo "reproducible: both builds gave the same bytes"
exit "$fail"
