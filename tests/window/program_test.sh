#!/usr/bin/env bash
# The program from outside, on the test display: how it starts and ends.
# Usage: program_test.sh CASE PROGRAM [WM-CLOSE-TOOL [HOSTILE-TOOL]]
#   no-display   without a usable display: one line naming the platform and why, exit code 0
#   no-wayland-plugin   (with Qt's plugin folder as 3rd argument) on Wayland
#                without Qt's Wayland plugin: one line saying so, exit code 0
#   close        the window opens at 221,158 with 696x480, closing it exits 0
#   no-form      (the test build without TFORM1) one error box, no window, exit 0
#   framed       under a window manager: the frame is at 221,158 and 696x480 outside;
#                a failing click shows the box, Return dismisses it, the window is
#                active again and Return presses the same button once more; a box
#                the window manager minimizes comes back at once, with the window
#   closed-descriptors   started with each of the seven combinations of standard
#                input, output and error closed, with and without a warning from Qt
#                at the start (no XDG_RUNTIME_DIR): they are /dev/null, and after a
#                client message Qt warns about the window answers and closes with 0
#   warning-storm  20 000 such messages: the warning is written no more than three
#                times and the rest counted at the end; the window answers and
#                closes with 0
#   broken-pipe  standard error a pipe that nobody reads any more: the next
#                warning leaves the program running, and SIGPIPE itself does too
#   few-files    with ulimit -n from 4 to 16: one line naming the cause, exit 0;
#                with only the soft limit that low, the program raises it and runs
#                (ulimit -n 3 leaves the dynamic loader no descriptor for Qt's
#                libraries: its own message, before the program runs)
set -uo pipefail
case_name=$1 program=$2 wm_close=${3:-} hostile=${4:-}
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
. "$(dirname "$0")/program_helpers.sh"
# Whether window $1 becomes the active one.
becomes_active() {
  is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
  wait_until "$SLACK_WINDOW" "window $1 to be the active one" is_active "$1"
}
# Asks window $1 of the program (pid $pid) to close, as a window manager's
# close box does, and expects the program to end by itself with exit code 0.
close_expecting_exit_0() {
  "$wm_close" "$1" || { kill "$pid"; fail "could not ask the window to close"; }
  wait_until "$SLACK_END" "the program to end" has_ended "$pid" ||
    { kill "$pid"; fail "still running after its window was closed"; }
  local rc=0
  wait "$pid" || rc=$?
  [ "$rc" -eq 0 ] || fail "exit code $rc"
}

# Whether window $1 comes to be in the normal (not iconic) state.
becomes_normal() {
  is_normal() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state: Normal'; }
  wait_until "$SLACK_WINDOW" "window $1 in the normal state" is_normal "$1"
}

# Whether the program's window $1 comes to answer every ping for half a
# second.
answers_pings() {
  answers_half_a_second() {
    local answer answered sent
    answer=$("$hostile" ping "$1" 500)
    read -r _ answered _ sent _ <<<"${answer//,/}"
    [ -n "$sent" ] && [ "$answered" = "$sent" ] && [ "$sent" -gt 0 ]
  }
  wait_until "$SLACK_WINDOW" "window $1 to answer every ping for half a second" answers_half_a_second "$1"
}

# Starts the program with the redirections $1 (and environment settings
# before them) and waits for its window.
start_with() {
  eval "env $1 \"\$program\" &"
  pid=$!
  id=$(window_of "$pid" '^Form1$')
  [ -n "$id" ] || { kill "$pid"; fail "$1: no visible window titled Form1"; }
}

# x,y,width,height of a window's client area on the screen.
client_geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
                           /Width:/{w=$NF} /Height:/{h=$NF} END{print x","y","w","h}'
}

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
  grep -q '^dentaku: cannot open the X display :no-such-display$' "$err" || fail "unreachable display not named"
  # The platform that failed is named, not the other display beside it;
  # libwayland needs a runtime directory to look for its socket in.
  runtime=$(mktemp -d)
  QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=wl-no-such-display DISPLAY=:0 XDG_RUNTIME_DIR=$runtime \
    timeout 20 "$program" >"$out" 2>"$err"
  rc=$?
  rmdir "$runtime"
  [ "$rc" -eq 0 ] || fail "exit code $rc with an unreachable Wayland display"
  [ "$(cat "$err")" = "dentaku: cannot connect to the Wayland display wl-no-such-display (No such file or directory)" ] ||
    fail "unreachable Wayland display not named"
  QT_QPA_PLATFORM=no-such-platform timeout 20 "$program" >"$out" 2>"$err"
  rc=$?
  [ "$rc" -eq 0 ] || fail "exit code $rc with a platform that is not installed"
  [ "$(cat "$err")" = "dentaku: Qt's \"no-such-platform\" platform plugin is not installed" ] ||
    fail "missing platform plugin not named"
  ;;
close)
  : "${DISPLAY:?the test needs the test X server}"
  "$program" >"$out" 2>"$err" &
  pid=$!
  id=$(window_of "$pid" '^Form1$')
  [ -n "$id" ] || { kill "$pid"; fail "no visible window titled Form1"; }
  geometry=$(client_geometry "$id")
  [ "$geometry" = "221,158,696,480" ] || { kill "$pid"; fail "geometry $geometry"; }
  close_expecting_exit_0 "$id"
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
framed)
  : "${DISPLAY:?the test needs the test X server}"
  wm=""
  trap '[ -n "$wm" ] && kill "$wm" 2>/dev/null; rm -f "$out" "$err"' EXIT
  start_window_manager || fail "no window manager"
  "$program" >"$out" 2>"$err" &
  pid=$!
  id=$(window_of "$pid" '^Form1$')
  [ -n "$id" ] || { kill "$pid"; fail "no visible window titled Form1"; }
  outer="" left=0 right=0 top=0 bottom=0
  framed_as_designed() {
    read -r left right top bottom < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ,)
    [ -n "$bottom" ] || return 1
    IFS=, read -r x y w h <<<"$(client_geometry "$id")"
    outer="$((x - left)),$((y - top)),$((w + left + right)),$((h + top + bottom))"
    [ "$outer" = "221,158,696,480" ]
  }
  wait_until "$SLACK_WINDOW" "the frame at 221,158 696x480" framed_as_designed ||
    { kill "$pid"; fail "frame at $outer (extents $left $right $top $bottom)"; }
  [ "$top" -gt 0 ] || { kill "$pid"; fail "the window manager drew no title bar"; }
  # "+" on the empty entry fails: one error box, captioned with the title.
  IFS=, read -r x y w h <<<"$(client_geometry "$id")"
  xdotool mousemove $((x + 200)) $((y + 130)) click 1
  box=$(window_of "$pid" "^$(basename "$program")\$")
  [ -n "$box" ] || { kill "$pid"; fail "no error box"; }
  becomes_active "$box" || { kill "$pid"; fail "the box is not the active window"; }
  xdotool key Return
  becomes_active "$id" || { kill "$pid"; fail "the main window is not active after OK"; }
  # The focus stayed on "+": Return presses it again, and the box is back.
  xdotool key Return
  box=$(window_of "$pid" "^$(basename "$program")\$")
  [ -n "$box" ] || { kill "$pid"; fail "Return after the box did not press the focused button"; }
  becomes_active "$box" || { kill "$pid"; fail "the second box is not the active window"; }
  # openbox minimizes a dialog whatever its hints say, and the window with it.
  # The box's unmapping and mapping again as the server reports them, watched
  # from before the minimize (a property set on the box tells that the
  # watch is on).
  events=$(mktemp)
  stdbuf -oL xev -id "$box" -event structure -event property >"$events" 2>/dev/null &
  watch=$!
  watching() { xprop -id "$box" -f DENTAKU_TEST_MARK 8s -set DENTAKU_TEST_MARK x; grep -q '^PropertyNotify' "$events"; }
  wait_until "$SLACK_WINDOW" "xev to watch the box" watching || { kill "$pid" "$watch"; fail "cannot watch the box"; }
  xdotool windowminimize "$box"
  back_again() { awk '/^UnmapNotify/ { gone = 1 } gone && /^MapNotify/ { back = 1 } END { exit !back }' "$events"; }
  wait_until "$SLACK_WINDOW" "the minimized box to be mapped again" back_again ||
    { kill "$pid" "$watch"; fail "the minimized box stayed hidden"; }
  kill "$watch"
  rm -f "$events"
  becomes_normal "$box" || { kill "$pid"; fail "the minimized box stayed hidden"; }
  becomes_normal "$id" || { kill "$pid"; fail "minimizing the box left the window hidden"; }
  becomes_active "$box" || { kill "$pid"; fail "the box is not active after it was minimized"; }
  xdotool key Return
  becomes_active "$id" || { kill "$pid"; fail "the main window is not active after the second OK"; }
  close_expecting_exit_0 "$id"
  ;;
closed-descriptors)
  : "${DISPLAY:?the test needs the test X server}"
  closing=('<&-' '>&-' '2>&-')
  runtime=$(mktemp -d)
  for closed in '0' '1' '2' '0 1' '0 2' '1 2' '0 1 2' \
                'runtime 0' 'runtime 1' 'runtime 2' 'runtime 0 1' 'runtime 0 2' 'runtime 1 2' 'runtime 0 1 2'; do
    redirections=""
    case $closed in runtime*) redirections="XDG_RUNTIME_DIR=$runtime" closed=${closed#runtime } ;;
                    *) redirections="XDG_RUNTIME_DIR=" ;; esac
    for fd in $closed; do redirections+=" ${closing[fd]}"; done
    start_with "$redirections"
    for fd in $closed; do
      [ "$(readlink "/proc/$pid/fd/$fd")" = /dev/null ] ||
        { kill "$pid"; fail "$redirections: descriptor $fd is $(readlink "/proc/$pid/fd/$fd")"; }
    done
    "$hostile" junk "$id" 1 || { kill "$pid"; fail "$redirections: could not send the client message"; }
    answers_pings "$id" || { kill "$pid"; fail "$redirections: the window does not answer"; }
    close_expecting_exit_0 "$id"
  done
  rmdir "$runtime"
  ;;
warning-storm)
  : "${DISPLAY:?the test needs the test X server}"
  start_with '>"$out" 2>"$err"'
  "$hostile" junk "$id" 20000 || { kill "$pid"; fail "could not send the client messages"; }
  answers_pings "$id" || { kill "$pid"; fail "the window does not answer after the storm"; }
  close_expecting_exit_0 "$id"
  # Once Qt has said it does not handle the type, the program drops the
  # rest; the warnings that still come are written a few times at most.
  written=$(grep -v '^dentaku: ' "$err" | grep -c 'Unhandled client message')
  [ "$written" -ge 1 ] && [ "$written" -le 3 ] || fail "the warning written $written times"
  [ "$(wc -l <"$err")" -lt 10 ] || fail "$(wc -l <"$err") lines on standard error"
  # Every message accounted for: written, or counted at the end.
  counted=$(awk '/^dentaku: [0-9]+ more / {n += $2} END {print n + 0}' "$err")
  [ $((written + counted)) -eq 20000 ] || fail "$written written and $counted counted of 20000"
  ;;
broken-pipe)
  : "${DISPLAY:?the test needs the test X server}"
  pipe_dir=$(mktemp -d)
  mkfifo "$pipe_dir/err"
  # The reader takes the first line and goes, as "| head -1" does.
  head -n1 "$pipe_dir/err" >/dev/null &
  start_with '>"$out" 2>"$pipe_dir/err"'
  "$hostile" junk "$id" 100 || { kill "$pid"; fail "could not send the client messages"; }
  kill -s PIPE "$pid"
  answers_pings "$id" || { kill "$pid"; fail "the window does not answer with its output gone"; }
  close_expecting_exit_0 "$id"
  rm -rf "$pipe_dir"
  ;;
few-files)
  : "${DISPLAY:?the test needs the test X server}"
  # Only the standard three open, as from a terminal.
  only_standard() {
    local fd
    for fd in $(ls "/proc/$BASHPID/fd"); do [ "$fd" -gt 2 ] && eval "exec $fd>&-"; done
  }
  # In a sanitizer build, LeakSanitizer's check at the exit needs
  # descriptors of its own, which the lowest limits leave it none of.
  for n in $(seq 4 16); do
    (only_standard; ulimit -n "$n"; ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 exec "$program") \
      >"$out" 2>"$err"
    rc=$?
    [ "$rc" -eq 0 ] || fail "ulimit -n $n: exit code $rc"
    [ "$(cat "$err")" = "dentaku: too few open files allowed (ulimit -n $n; it needs 32)" ] ||
      fail "ulimit -n $n: want the one line naming the cause"
  done
  for n in 4 16; do
    (only_standard; ulimit -Sn "$n"; exec "$program") >"$out" 2>"$err" &
    pid=$!
    id=$(window_of "$pid" '^Form1$')
    [ -n "$id" ] || { kill "$pid"; fail "soft limit $n: no visible window titled Form1"; }
    close_expecting_exit_0 "$id"
  done
  ;;
no-wayland-plugin)
  # A Wayland session without XWayland, and Qt without its Wayland plugin: a
  # copy of the program whose qt.conf points at plugins holding only X11's.
  qt_plugins=$3
  fake=$(mktemp -d)
  mkdir -p "$fake/plugins/platforms"
  ln -s "$qt_plugins/platforms/libqxcb.so" "$fake/plugins/platforms/"
  cp "$program" "$fake/dentaku"
  printf '[Paths]\nPlugins=%s/plugins\n' "$fake" >"$fake/qt.conf"
  env -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY=wl-test XDG_RUNTIME_DIR="$fake" \
    timeout 20 "$fake/dentaku" >"$out" 2>"$err"
  rc=$?
  rm -rf "$fake"
  [ "$rc" -eq 0 ] || fail "exit code $rc"
  [ "$(cat "$err")" = "dentaku: Qt's \"wayland\" platform plugin is not installed (Debian package qt6-wayland)" ] ||
    fail "the missing Wayland plugin is not named"
  ;;
*)
  echo "unknown case $case_name" >&2
  exit 2
  ;;
esac
echo "ok: $case_name"
