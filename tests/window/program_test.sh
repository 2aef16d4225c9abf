#!/usr/bin/env bash
# The program from outside, on the test display: how it starts and ends.
# Usage: program_test.sh CASE PROGRAM [WM-CLOSE-TOOL]
#   no-display   without a display: one line saying so, exit code 0
#   close        the window opens at 221,158 with 696x480, closing it exits 0
#   no-form      (the test build without TFORM1) one error box, no window, exit 0
set -uo pipefail
case_name=$1 program=$2 wm_close=${3:-}
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
fail() { echo "FAIL: $*"; echo "--- stdout"; cat "$out"; echo "--- stderr"; cat "$err"; exit 1; }

case $case_name in
no-display)
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$program" >"$out" 2>"$err"
  rc=$?
  [ "$rc" -eq 0 ] || fail "exit code $rc"
  [ "$(wc -l <"$err")" -eq 1 ] || fail "want exactly one line on stderr"
  grep -q '^dentaku: no display' "$err" || fail "the line does not say there is no display"
  DISPLAY=:no-such-display timeout 20 "$program" >"$out" 2>"$err"
  rc=$?
  [ "$rc" -eq 0 ] || fail "exit code $rc with an unreachable display"
  [ "$(wc -l <"$err")" -eq 1 ] || fail "want exactly one line on stderr for an unreachable display"
  grep -q '^dentaku: cannot open the display :no-such-display$' "$err" || fail "unreachable display not named"
  ;;
close)
  : "${DISPLAY:?the test needs the test X server}"
  "$program" >"$out" 2>"$err" &
  pid=$!
  id=""
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --pid "$pid" --name '^Form1$' 2>/dev/null | head -n1)
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || { kill "$pid"; fail "no visible window titled Form1"; }
  geometry=$(xwininfo -id "$id" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
                                    /Width:/{w=$NF} /Height:/{h=$NF} END{print x","y","w","h}')
  [ "$geometry" = "221,158,696,480" ] || { kill "$pid"; fail "geometry $geometry"; }
  "$wm_close" "$id" || { kill "$pid"; fail "could not ask the window to close"; }
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && { kill "$pid"; fail "still running after its window was closed"; }
  wait "$pid"
  rc=$?
  [ "$rc" -eq 0 ] || fail "exit code $rc"
  ;;
no-form)
  : "${DISPLAY:?the test needs the test X server}"
  timeout 60 "$program" >"$out" 2>"$err"
  rc=$?
  [ "$rc" -eq 0 ] || fail "exit code $rc"
  title=$(basename "$program")
  expected=$(printf 'box-title: %s\nbox-text: TForm1 リソースが見つかりません.\nbox-icon: critical\nbox-buttons: OK\nform1: none' "$title")
  [ "$(cat "$out")" = "$expected" ] || fail "want exactly one box, and no window:
$expected"
  ;;
*)
  echo "unknown case $case_name" >&2
  exit 2
  ;;
esac
echo "ok: $case_name"
