#!/bin/sh
# Validates the installed tree's AppStream metadata as strictly as the
# installed appstreamcli can (every issue that is not a pedantic hint
# fails), except for the issues listed here, each for a fact that the
# validators of different AppStream releases disagree on or that the project
# does not have. --no-net: the tests have no network to check URLs with.
# Usage: check_appstream.sh TREE
set -u
tree=$1
# "TAG ARGUMENT" as the report prints them, one shell pattern a line:
#  - url-homepage-missing (AppStream 1.0 and later): the project has no
#    homepage of its own, and an invented one would send users nowhere;
#  - unknown-tag developer (AppStream 0.16): the element that replaces
#    developer_name came with 1.0, which reports developer_name as deprecated;
#  - web-url-expected file://... (an error): the screenshot is the image
#    installed beside the metadata, as the project publishes it nowhere on
#    the web; -DDENTAKU_SCREENSHOT_URL names a web copy where there is one.
allowed='url-homepage-missing
unknown-tag developer
web-url-expected file://*'

# Its status is not the verdict: from AppStream 1.0 on, a warning fails the
# validation even without --strict. The verdict is the list of issues.
report=$(LC_ALL=C.UTF-8 appstreamcli validate-tree --no-net --pedantic "$tree" 2>&1)
printf '%s\n' "$report"
# The issues, "SEVERITY TAG ARGUMENT", from lines "  W: ID:LINE: TAG ARGUMENT".
issues=$(printf '%s\n' "$report" | sed -n 's/^ *\([EWI]\): [^ ]*: \(.*\)$/\1 \2/p')
fail=0
printf '%s\n' "$report" | grep -q '\.metainfo\.xml$' || {
  echo "FAIL: appstreamcli did not read the metainfo file"; fail=1; }
printf '%s\n' "$report" | grep -Eq 'Validation (was successful|failed)' || {
  echo "FAIL: appstreamcli gave no verdict"; fail=1; }
printf '%s\n' "$issues" | while read -r severity rest; do
  [ -n "$severity" ] || continue
  ok=false
  while IFS= read -r pattern; do
    # shellcheck disable=SC2254
    case "$rest" in $pattern) ok=true ;; esac
  done <<EOF
$allowed
EOF
  $ok && continue
  echo "FAIL: $severity: $rest"
  exit 1
done || fail=1
[ "$fail" -eq 0 ] && echo "metadata OK (apart from the issues the test allows)"
exit "$fail"
