#!/bin/sh
# Installs the build into a staging directory (DESTDIR) with prefix /usr and
# checks the tree: exactly the expected files, all under the prefix, icons of
# the size their theme folder names, a launcher entry that starts the
# installed program by its path, and a program that does not point back into
# the build tree.
# Usage: install_tree.sh CMAKE BUILD-DIR STAGE-DIR EXPECTED-FILES
set -eu
cmake=$1 build=$2 stage=$3 expected=$4
prefix=/usr

rm -rf "$stage"
mkdir -p "$stage"
# The install rewrites the build's manifest; keep the one of the user's own
# install, which may be used to uninstall it.
manifest=$build/install_manifest.txt
saved=$stage.manifest
rm -f "$saved"
[ -f "$manifest" ] && cp -p "$manifest" "$saved"
restore() { if [ -f "$saved" ]; then mv -f "$saved" "$manifest"; else rm -f "$manifest"; fi; }
status=0
DESTDIR=$stage "$cmake" --install "$build" --prefix "$prefix" >"$stage.log" 2>&1 || status=$?
cp "$manifest" "$stage.installed" 2>/dev/null || : >"$stage.installed"
restore
[ "$status" -eq 0 ] || { cat "$stage.log"; echo "FAIL: cmake --install failed"; exit 1; }

fail=0
want=$(grep -v '^#' "$expected" | sed "s|^|$prefix/|" | sort)

# What landed in the staging tree, as absolute paths on the target system.
got=$(cd "$stage" && find . \( -type f -o -type l \) | sed 's|^\.||' | sort)
if [ "$got" != "$want" ]; then
  echo "FAIL: the installed files differ from $expected (- wanted, + installed):"
  printf '%s\n' "$want" >"$stage.want"
  printf '%s\n' "$got" >"$stage.got"
  diff -u "$stage.want" "$stage.got" | sed -n '3,$p'
  fail=1
fi

# Whatever the install rules wrote must be in the staging tree under the
# prefix; a path outside it would have been written to the real system.
while IFS= read -r path; do
  case "$path" in
    "$prefix"/*) [ -e "$stage$path" ] || { echo "FAIL: listed but not staged: $path"; fail=1; } ;;
    *) echo "FAIL: installed outside the prefix: $path"; fail=1 ;;
  esac
done <"$stage.installed"

for png in "$stage$prefix"/share/icons/hicolor/*/apps/*.png; do
  size=$(basename "$(dirname "$(dirname "$png")")")
  w=${size%x*}
  file -b "$png" | grep -q "^PNG image data, $w x $w," || {
    echo "FAIL: $png is not a $size PNG: $(file -b "$png")"; fail=1; }
done

# The launcher entry starts the program by its installed path.
exec_line=$(grep '^Exec=' "$stage$prefix/share/applications/io.github.dentaku.Dentaku.desktop" || true)
[ "$exec_line" = "Exec=$prefix/bin/dentaku" ] || { echo "FAIL: the launcher entry says '$exec_line'"; fail=1; }

program=$stage$prefix/bin/dentaku
[ -x "$program" ] || { echo "FAIL: $program is not executable"; fail=1; }
if readelf -d "$program" | grep -E 'R(UN)?PATH' ; then
  echo "FAIL: the installed program carries a library search path"; fail=1
fi

[ "$fail" -eq 0 ] && echo "installed tree OK: $(printf '%s\n' "$got" | wc -l) files under $prefix"
exit "$fail"
