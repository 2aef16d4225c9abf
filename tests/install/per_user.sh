#!/bin/sh
# A per-user install (`cmake --install build --prefix ~/.local`) into a home
# of its own whose name has a blank: exactly the expected files under the
# prefix, and a valid launcher entry that starts the installed program by
# its absolute path, since a desktop's menu need not have ~/.local/bin on
# its PATH.
# Usage: per_user.sh CMAKE BUILD-DIR WORK-DIR EXPECTED-FILES
set -eu
cmake=$1 build=$2 work=$3 expected=$4
prefix="$work/home of a user/.local"

rm -rf "$work"
mkdir -p "$work"
# The install rewrites the build's manifest, which the user's own install
# may still need to be uninstalled with.
manifest=$build/install_manifest.txt
[ -f "$manifest" ] && cp -p "$manifest" "$work/manifest.saved"
status=0
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || status=$?
if [ -f "$work/manifest.saved" ]; then mv -f "$work/manifest.saved" "$manifest"; else rm -f "$manifest"; fi
[ "$status" -eq 0 ] || { cat "$work/install.log"; echo "FAIL: cmake --install failed"; exit 1; }

fail=0
want=$(grep -v '^#' "$expected" | sort)
got=$(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
[ "$got" = "$want" ] || { echo "FAIL: the installed files differ from $expected:"; echo "$got"; fail=1; }

entry="$prefix/share/applications/io.github.dentaku.Dentaku.desktop"
out=$(desktop-file-validate "$entry" 2>&1) || { echo "FAIL: $out"; fail=1; }
[ -z "$out" ] || { echo "FAIL: desktop-file-validate: $out"; fail=1; }
# The blank in the path makes the entry quote it.
exec_line=$(grep '^Exec=' "$entry")
[ "$exec_line" = "Exec=\"$prefix/bin/dentaku\"" ] || {
  echo "FAIL: the entry starts '$exec_line', not the installed $prefix/bin/dentaku"; fail=1; }
[ -x "$prefix/bin/dentaku" ] || { echo "FAIL: $prefix/bin/dentaku is not executable"; fail=1; }

[ "$fail" -eq 0 ] && echo "per-user install OK under $prefix"
exit "$fail"
