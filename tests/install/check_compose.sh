#!/bin/sh
# Composes a software centre's catalog from the installed tree, as a
# distribution's index is made (appstreamcli compose), and checks that it
# holds the component with its icon, cached at the sizes software centres
# show, and its screenshot with the English and the Japanese caption. The
# compose reads the scalable icon through gdk-pixbuf's SVG loader (package
# librsvg2-common).
# Usage: check_compose.sh TREE OUT-DIR
set -u
tree=$1 out=$2
id=io.github.dentaku.Dentaku
if ! appstreamcli compose --help >/dev/null 2>&1; then
  echo "SKIPPED: appstreamcli has no compose command (package appstream-compose)"
  exit 77
fi
rm -rf "$out"
mkdir -p "$out"
# --no-net: the tests have no network; the screenshot is kept as it is named.
LC_ALL=C.UTF-8 appstreamcli compose --no-net --no-color --origin dentaku --print-report=full \
  --result-root="$out" --hints-dir="$out/hints" "$tree" 2>&1
status=$?
[ "$status" -eq 0 ] || { echo "FAIL: appstreamcli compose ended with $status"; exit 1; }
catalog=$(find "$out" -name 'dentaku.xml.gz' | head -n 1)
[ -n "$catalog" ] || { echo "FAIL: no catalog dentaku.xml.gz under $out"; exit 1; }
xml=$(gzip -dc "$catalog")
fail=0
expect() {  # WHAT PATTERN
  printf '%s\n' "$xml" | grep -Eq "$2" || { echo "FAIL: the catalog lacks $1"; fail=1; }
}
expect "the component" "<id>$id</id>"
# PNG, or JPEG XL from AppStream 1.1 on.
for size in 64 128; do
  expect "the ${size}px cached icon" "<icon type=\"cached\" width=\"$size\" height=\"$size\">$id\\.(png|jxl)</icon>"
  icon=$(find "$out" -path "*/${size}x${size}/$id.*" | head -n 1)
  [ -n "$icon" ] || { echo "FAIL: no ${size}px icon file under $out"; fail=1; }
done
expect "the default screenshot" '<screenshot type="default">'
expect "the English caption" '<caption>The window after 12 \+ 3 =[^<]*</caption>'
expect "the Japanese caption" '<caption xml:lang="ja">12 \+ 3 = を計算し[^<]*</caption>'
expect "the screenshot's image" '<image type="source">[^<]*screenshot\.png</image>'
if [ "$fail" -ne 0 ]; then
  printf '%s\n' "$xml"
  exit 1
fi
echo "catalog OK: $catalog"
