#!/usr/bin/env bash
# Starts the program built for another processor under its emulator on the
# test display: its window appears, 12 + 3 = shows 15 in the entry box, and
# closing the window ends the program with exit code 0.
# Usage: run_emulated.sh WM-CLOSE EMULATOR [EMULATOR-ARGS...] PROGRAM
set -uo pipefail
wm_close=$1
shift
: "${DISPLAY:?the test needs an X server (run it under scripts/own-display)}"
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
. "$(dirname "$0")/../../scripts/wait_until.sh"
fail() {
  echo "FAIL: $*"; echo "--- stdout"; cat "$out"; echo "--- stderr"; cat "$err"
  kill "$pid" 2>/dev/null
  exit 1
}

QT_QPA_PLATFORM=xcb "$@" >"$out" 2>"$err" &
pid=$!
# Emulated, the program takes seconds to start.
win=""
visible() {
  win=$(xdotool search --onlyvisible --all --pid "$pid" --name '^Form1$' 2>/dev/null | head -n1)
  [ -n "$win" ] || has_ended "$pid"
}
wait_until "$SLACK_EMULATED" "the window Form1" visible && [ -n "$win" ] ||
  fail "no visible window \"Form1\" (the program has ended: $(has_ended "$pid" && echo yes || echo no))"
echo "window $win is visible"

# Clicks at a point of the window's client area (the form's own coordinates
# at 96 dpi). The server hands the clicks and keys to the program in the
# order they are made, however slowly it takes them.
click_at() { xdotool mousemove --window "$win" "$1" "$2" click 1; }
enter_text() { click_at 228 82; xdotool key --delay 100 ctrl+a; xdotool type --delay 100 "$1"; }
enter_text 12
click_at 205 124  # +
enter_text 3
click_at 301 124  # =
click_at 228 82
xdotool key --delay 100 ctrl+a ctrl+c
# The entry's text once the program has taken all of that and copied it.
entry=""
copied_15() { entry=$(timeout 10 xclip -o -selection clipboard 2>/dev/null); [ "$entry" = 15 ]; }
wait_until "$SLACK_EMULATED" "the entry's text 15 on the clipboard" copied_15 ||
  fail "12 + 3 = shows \"$entry\", want \"15\""
echo "12 + 3 = shows 15"

"$wm_close" "$win" || fail "could not ask the window to close"
wait_until "$SLACK_EMULATED" "the program to end" has_ended "$pid" || fail "still running after its window was closed"
rc=0
wait "$pid" || rc=$?
[ "$rc" -eq 0 ] || fail "exit code $rc after its window was closed"
echo "the program exited with 0 after its window was closed"
