#!/bin/sh
# Builds the Debian package from the build directory into a directory of its
# own and checks its control fields, its file list and that lintian finds
# no errors in it.
# Usage: check_deb.sh CPACK BUILD-DIR OUT-DIR VERSION EXPECTED-FILES [DEBIAN-ARCH]
# DEBIAN-ARCH (default: this machine's) is the architecture the package is for.
set -eu
cpack=$1 build=$2 out=$3 version=$4 expected=$5

rm -rf "$out"
mkdir -p "$out"
# cpack rewrites the build's install manifest; keep the user's.
manifest=$build/install_manifest.txt
[ -f "$manifest" ] && cp -p "$manifest" "$out/manifest.saved"
status=0
(cd "$build" && "$cpack" -G DEB -B "$out") >"$out/cpack.log" 2>&1 || status=$?
if [ -f "$out/manifest.saved" ]; then mv -f "$out/manifest.saved" "$manifest"; else rm -f "$manifest"; fi
[ "$status" -eq 0 ] || { cat "$out/cpack.log"; echo "FAIL: cpack -G DEB failed"; exit 1; }
arch=${6:-$(dpkg --print-architecture)}
deb=$out/dentaku_${version}_${arch}.deb
[ -f "$deb" ] || { ls "$out"; echo "FAIL: no $deb"; exit 1; }

fail=0
field() { dpkg-deb -f "$deb" "$1"; }
expect_field() {
  [ "$(field "$1")" = "$2" ] || { echo "FAIL: $1 is '$(field "$1")', want '$2'"; fail=1; }
}
expect_field Package dentaku
expect_field Version "$version"
expect_field Architecture "$arch"
expect_field Section math
expect_field Priority optional
field Maintainer | grep -Eq '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' || {
  echo "FAIL: Maintainer '$(field Maintainer)' is not 'Name <address>'"; fail=1; }
[ "$(field Description | wc -l)" -ge 3 ] || {
  echo "FAIL: Description has no long part:"; field Description; fail=1; }

# Depends: the libraries found from the binary and the font added by hand,
# merged into one list.
depends=$(field Depends)
for want in libc6 libqt6widgets6 fonts-morisawa-bizud-gothic; do
  printf '%s\n' "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -Fxq "$want" || {
    echo "FAIL: Depends lacks $want: $depends"; fail=1; }
done

recommends=$(field Recommends)
for want in qt6-translations-l10n qt6-wayland libqt6svg6; do
  printf '%s\n' "$recommends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -Fxq "$want" || {
    echo "FAIL: Recommends lacks $want: $recommends"; fail=1; }
done

# The package holds exactly what an installation into /usr holds.
want=$(grep -v '^#' "$expected" | sed 's|^|/usr/|' | sort)
got=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\.||' | sort)
if [ "$got" != "$want" ]; then
  printf '%s\n' "$want" >"$out/want"
  printf '%s\n' "$got" >"$out/got"
  echo "FAIL: the package's files differ from $expected (- wanted, + packaged):"
  diff -u "$out/want" "$out/got" | sed -n '3,$p'
  fail=1
fi
dpkg-deb -c "$deb" | awk '$2 != "root/root" { print "FAIL: not owned by root: " $0; bad=1 }
                          END { exit bad }' || fail=1

# Warnings are shown but allowed; an error fails the test.
lrc=0
report=$(lintian --fail-on error --info "$deb" 2>&1) || lrc=$?
printf '%s\n' "$report" | grep -v 'running with root privileges' || true
[ "$lrc" -eq 0 ] || { echo "FAIL: lintian reports errors (status $lrc)"; fail=1; }

[ "$fail" -eq 0 ] && echo "package OK: $deb"
exit "$fail"
