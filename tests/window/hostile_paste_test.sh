#!/usr/bin/env bash
# The program pasting the primary selection from a hostile owner (middle
# click on the entry): for each owner, the window answers the window
# manager's ping within 100 ms while the transfer is under way, its memory
# stays bounded, and SIGTERM then ends it with exit code 0.
# Usage: hostile_paste_test.sh PROGRAM OWNER-TOOL MODE...
set -uo pipefail
program=$1 owner_tool=$2
shift 2
out=$(mktemp) err=$(mktemp) owner_out=$(mktemp)
pid="" owner=""
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; [ -n "$owner" ] && kill "$owner" 2>/dev/null
      rm -f "$out" "$err" "$owner_out"' EXIT
. "$(dirname "$0")/program_helpers.sh"
: "${DISPLAY:?the test needs the test X server}"

kib() { awk -v k="$1:" '$1 == k {print $2}' "/proc/$pid/status"; }

for mode in "$@"; do
  "$program" >"$out" 2>"$err" &
  pid=$!
  main_window=$(window_of "$pid" '^Form1$')
  [ -n "$main_window" ] || fail "$mode: no visible window titled Form1"
  "$owner_tool" own "$mode" primary >"$owner_out" &
  owner=$!
  for _ in $(seq 50); do grep -q ready "$owner_out" && break; sleep 0.1; done
  grep -q ready "$owner_out" || fail "$mode: the owner did not take the selection"
  before=$(kib VmRSS)
  eval "$(xdotool getwindowgeometry --shell "$main_window" | grep -E '^[XY]=')"
  xdotool mousemove $((X + 200)) $((Y + 82)) click 2
  # Long enough for each owner to be well into its transfer (the drip's
  # first part is still to come after 1.5 s).
  answer=$("$owner_tool" ping "$main_window" 1500)
  read -r _ answered _ sent _ slowest _ <<<"${answer//,/}"
  [ "$answered" = "$sent" ] && [ "$sent" -gt 20 ] || fail "$mode: pings $answer"
  awk -v t="$slowest" 'BEGIN { exit !(t < 100) }' || fail "$mode: pings $answer"
  peak=$(kib VmHWM)
  # The flood is stopped at 1 GiB.
  limit=$((before + 1200 * 1024))
  [ "$peak" -lt "$limit" ] || fail "$mode: peak $peak KiB from $before KiB"
  kill -s TERM "$pid"
  for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "$mode: still running 3 s after SIGTERM"
  rc=0
  wait "$pid" || rc=$?
  pid=""
  [ "$rc" -eq 0 ] || fail "$mode: exit code $rc after SIGTERM"
  kill "$owner" 2>/dev/null
  wait "$owner" 2>/dev/null
  owner=""
  echo "ok: $mode: $answer, peak $(( (peak - before) / 1024 )) MiB above the start"
done
