#!/usr/bin/env bash
# The program's endings other than closing its window, each of which must
# still give exit code 0, and its start-up arguments, none of which Qt may use.
# Usage: ending_test.sh CASE PROGRAM [WM-CLOSE-TOOL]
#   signals        each signal that would end the program (SIGTERM, SIGHUP,
#                  SIGINT with and without an error box up, the others with or
#                  without in turn)
#   start-signals  the same at moments through the start, from the program's
#                  first instruction (its handler is in place) to its window
#   hung-start     the same while fontconfig hangs at the start
#                  (FONTCONFIG_FILE=/dev/zero)
#   lost-display   the test's X server is killed under the program
#   lost-display-box   the same while an error box is up
#   qt-options     started with Qt's own options, it shows its normal window
set -uo pipefail
case_name=$1 program=$2 wm_close=${3:-}
out=$(mktemp) err=$(mktemp)
pid=""
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -f "$out" "$err"' EXIT
. "$(dirname "$0")/program_helpers.sh"
# Starts the program with arguments "$@" and waits for its main window.
# A shell without job control starts background programs with SIGINT
# ignored, which the program keeps; a terminal's Ctrl+C finds it at its
# default, so the test starts it so.
start() {
  env --default-signal=SIGINT "$program" "$@" >"$out" 2>"$err" &
  pid=$!
  main_window=$(window_of "$pid" '^Form1$')
  [ -n "$main_window" ] || fail "no visible window titled Form1"
}
# "+" on the empty entry fails: an error box comes up and stays.
raise_error_box() {
  local X Y
  eval "$(xdotool getwindowgeometry --shell "$main_window" | grep -E '^[XY]=')"
  xdotool mousemove $((X + 200)) $((Y + 130)) click 1
  [ -n "$(window_of "$pid" "^$(basename "$program")\$")" ] || fail "no error box"
}
# Starts the program without waiting for anything.
start_bare() {
  env --default-signal=SIGINT "$program" >"$out" 2>"$err" &
  pid=$!
}
# Whether the program itself (not the shell before it) catches SIGTERM.
catches_term() {
  local mask
  [ "$(readlink "/proc/$pid/exe")" = "$(readlink -f "$program")" ] || return 1
  mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$pid/status" 2>/dev/null)
  [ -n "$mask" ] && (( 0x$mask & (1 << (15 - 1)) ))
}
# Expects the program to end by itself with exit code 0.
expect_exit_0() {
  wait_until "$SLACK_END" "the program to end" has_ended "$pid" || fail "$1: still running"
  local rc=0
  wait "$pid" || rc=$?
  pid=""
  [ "$rc" -eq 0 ] || fail "$1: exit code $rc"
}

: "${DISPLAY:?the test needs the test X server}"
case $case_name in
signals)
  n=0
  for signal in TERM HUP INT USR1 USR2 ALRM VTALRM PROF XCPU XFSZ IO STKFLT PWR RTMIN RTMAX; do
    boxes="without with"
    case $signal in TERM | HUP | INT) ;; *) (( n++ % 2 )) && boxes=with || boxes=without ;; esac
    for box in $boxes; do
      start
      [ $box = with ] && raise_error_box
      kill -s "$signal" "$pid"
      expect_exit_0 "SIG$signal $box an error box"
    done
  done
  ;;
start-signals)
  signals=(TERM HUP INT)
  n=0
  for delay in 0 0.002 0.005 0.01 0.02 0.04 0.08 0.16 0.32 0.64 1.28; do
    signal=${signals[n++ % 3]}
    start_bare
    wait_until "$SLACK_WINDOW" "the program to catch SIGTERM" catches_term ||
      fail "the program did not come to catch SIGTERM"
    sleep "$delay"  # the moment of the start the signal comes at
    kill -s "$signal" "$pid"
    expect_exit_0 "SIG$signal $delay s into the start"
  done
  ;;
hung-start)
  for signal in TERM INT; do
    FONTCONFIG_FILE=/dev/zero start_bare
    # Hanging in fontconfig: the program has caught SIGTERM and, reading the
    # file that never ends, has its window still to come.
    wait_until "$SLACK_WINDOW" "the program to catch SIGTERM" catches_term ||
      fail "the program did not come to catch SIGTERM"
    reads_fontconfig() { [ "$(readlink "/proc/$pid/fd/"* 2>/dev/null | grep -c '^/dev/zero$')" -gt 0 ]; }
    wait_until "$SLACK_WINDOW" "the program to read FONTCONFIG_FILE" reads_fontconfig ||
      fail "the program never opened FONTCONFIG_FILE"
    kill -s "$signal" "$pid"
    expect_exit_0 "SIG$signal with fontconfig hanging"
  done
  ;;
lost-display | lost-display-box)
  : "${DENTAKU_TEST_X_SERVER:?the test needs the pid of its own X server}"
  start
  [ "$case_name" = lost-display-box ] && raise_error_box
  kill "$DENTAKU_TEST_X_SERVER"
  expect_exit_0 "display lost"
  ;;
qt-options)
  start -platform offscreen -display :no-such-display -qwindowgeometry 100x100+0+0 \
        -qwindowtitle Other -name other -style Fusion -reverse
  geometry=$(xwininfo -id "$main_window" | awk '/Absolute upper-left X/{x=$NF}
    /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF} END{print x","y","w","h}')
  [ "$geometry" = "221,158,696,480" ] || fail "geometry $geometry"
  class=$(xprop -id "$main_window" WM_CLASS)
  case $class in *'"other"'*) fail "the window took its class from -name: $class" ;; esac
  "$wm_close" "$main_window" || fail "could not ask the window to close"
  expect_exit_0 "closed"
  ;;
*)
  echo "unknown case $case_name" >&2
  exit 2
  ;;
esac
echo "ok: $case_name"
