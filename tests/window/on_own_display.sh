#!/usr/bin/env bash
# Runs a command on an X server of its own, so that window tests running in
# parallel never take the keyboard focus from one another.
# Usage: on_own_display.sh [-dpi N] COMMAND [ARGS...]
set -euo pipefail
dpi=96
if [ "${1:-}" = -dpi ]; then dpi=$2; shift 2; fi
dir=$(mktemp -d)
# One server starts at a time, as X servers that pick their display number
# at the same moment may collide. -noreset: a server resets when its last
# client leaves, and a client that connects during the reset is refused, so
# a test that checks the display with one client and then starts Qt would
# now and then find no display (about one run in two of the whole suite).
exec 9>"${TMPDIR:-/tmp}/dentaku-xvfb-start-$(id -u).lock"
flock 9
Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi "$dpi" -nolisten tcp -noreset \
  3>"$dir/display" 2>"$dir/log" </dev/null 9>&- &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$dir"' EXIT
for _ in $(seq 100); do
  [ -s "$dir/display" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
flock -u 9
exec 9>&-
[ -s "$dir/display" ] || { echo "Xvfb did not start:" >&2; cat "$dir/log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$dir/display")"
export DENTAKU_TEST_X_SERVER=$server  # for tests that take the display away
"$@"
