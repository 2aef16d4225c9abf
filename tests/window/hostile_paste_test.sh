#!/usr/bin/env bash
# The program pasting the primary selection from a hostile owner (middle
# click on the entry): for each owner, the window answers the window
# manager's pings while the transfer is under way, none of them held up as
# a window waiting on the owner would hold it, its memory
# stays bounded, and SIGTERM then ends it with exit code 0 (MODE:close: the
# window manager's close does).
# Usage: hostile_paste_test.sh PROGRAM OWNER-TOOL WM-CLOSE-TOOL MODE[:close]...
set -uo pipefail
program=$1 owner_tool=$2 wm_close=$3
shift 3
out=$(mktemp) err=$(mktemp) owner_out=$(mktemp)
pid="" owner=""
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; [ -n "$owner" ] && kill "$owner" 2>/dev/null
      rm -f "$out" "$err" "$owner_out"' EXIT
. "$(dirname "$0")/program_helpers.sh"
: "${DISPLAY:?the test needs the test X server}"

# A ping answered this late means the window waited on the owner; a busy
# machine (a parallel run on two cores) delays an answer by tens of ms, the
# transfer's bounds freeze a window for seconds.
frozen_ms=1000

kib() { awk -v k="$1:" '$1 == k {print $2}' "/proc/$pid/status"; }

for run in "$@"; do
  mode=${run%:close}
  "$program" >"$out" 2>"$err" &
  pid=$!
  main_window=$(window_of "$pid" '^Form1$')
  [ -n "$main_window" ] || fail "$mode: no visible window titled Form1"
  # Emptied here, not only by the owner's redirection: the owner's shell may
  # open the file after the wait below has read the last owner's "ready".
  : >"$owner_out"
  "$owner_tool" own "$mode" primary >"$owner_out" &
  owner=$!
  wait_until "$SLACK_OWNER" "the owner to take the selection" grep -q ready "$owner_out" ||
    fail "$mode: the owner did not take the selection"
  before=$(kib VmRSS)
  eval "$(xdotool getwindowgeometry --shell "$main_window" | grep -E '^[XY]=')"
  xdotool mousemove $((X + 200)) $((Y + 82)) click 2
  # Long enough for each owner to be well into its transfer (the drip's
  # first part is still to come after 1.5 s).
  answer=$("$owner_tool" ping "$main_window" 1500)
  read -r _ answered _ sent _ slowest _ <<<"${answer//,/}"
  [ "$answered" = "$sent" ] && [ "$sent" -gt 20 ] || fail "$mode: pings $answer"
  awk -v t="$slowest" -v frozen="$frozen_ms" 'BEGIN { exit !(t < frozen) }' || fail "$mode: pings $answer"
  peak=$(kib VmHWM)
  # The flood is stopped at 1 GiB.
  limit=$((before + 1200 * 1024))
  [ "$peak" -lt "$limit" ] || fail "$mode: peak $peak KiB from $before KiB"
  if [ "$run" = "$mode" ]; then ending=SIGTERM; kill -s TERM "$pid"
  else ending=closing; "$wm_close" "$main_window" || fail "$mode: could not ask the window to close"; fi
  wait_until "$SLACK_END" "the program to end" has_ended "$pid" || fail "$mode: still running after $ending"
  rc=0
  wait "$pid" || rc=$?
  pid=""
  [ "$rc" -eq 0 ] || fail "$mode: exit code $rc after $ending"
  kill "$owner" 2>/dev/null
  wait "$owner" 2>/dev/null
  owner=""
  echo "ok: $run: $answer, peak $(( (peak - before) / 1024 )) MiB above the start"
done
