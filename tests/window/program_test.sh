#!/usr/bin/env bash
# The program from outside, on the test display: how it starts and ends.
# Usage: program_test.sh CASE PROGRAM [WM-CLOSE-TOOL]
#   no-display   without a usable display: one line naming the platform and why, exit code 0
#   no-wayland-plugin   (with Qt's plugin folder as 3rd argument) on Wayland
#                without Qt's Wayland plugin: one line saying so, exit code 0
#   close        the window opens at 221,158 with 696x480, closing it exits 0
#   no-form      (the test build without TFORM1) one error box, no window, exit 0
#   framed       under a window manager: the frame is at 221,158 and 696x480 outside;
#                a failing click shows the box, Return dismisses it, the window is
#                active again and Return presses the same button once more; a box
#                the window manager minimizes comes back at once, with the window
set -uo pipefail
case_name=$1 program=$2 wm_close=${3:-}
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
