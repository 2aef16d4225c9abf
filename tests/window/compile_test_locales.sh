#!/bin/sh
# Compiles the locales the tests switch to into DIR, once per test run (the
# CTest fixture test-locales): German, whose separator is ",", Pashto, whose
# is two bytes in UTF-8, and tests/window/middle-dot.localedef.
# Usage: compile_test_locales.sh DIR
set -eu
dir=$1
here=$(dirname "$0")
rm -rf "$dir"
mkdir -p "$dir"
localedef -i de_DE -f UTF-8 "$dir/de_DE.UTF-8"
localedef -i ps_AF -f UTF-8 "$dir/ps_AF.UTF-8"
localedef -i "$here/middle-dot.localedef" -f ISO-8859-1 "$dir/xx_MIDDOT.ISO-8859-1"
echo "compiled the test locales into $dir"
