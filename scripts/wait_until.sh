# Waiting for a condition, for the test scripts and scripts/ (sourced, by sh
# or bash): a script waits for what it then relies on or asserts, never for a
# fixed time.
#
#   wait_until SLACK WHAT COMMAND [ARGS...]
#
# runs COMMAND until it succeeds and returns 0; when SLACK seconds have passed
# without, says on stderr what it gave up waiting for and returns 1. COMMAND
# runs in this shell, so a function may leave what it found in a variable.
#
# One slack per kind of wait. A condition that holds ends the wait at once, so
# each is generous: a loaded machine (a parallel test run, an emulator) is
# slow, and only a fault makes a wait reach its slack.
SLACK_SERVER=${SLACK_SERVER:-20}      # a server we started comes up: X, a window manager, Weston, a bus, an input method
SLACK_WINDOW=${SLACK_WINDOW:-20}      # a window appears, is framed, becomes active or normal, a box comes up
SLACK_END=${SLACK_END:-20}            # a program asked to end (a signal, its close box, its display gone) has ended
SLACK_OWNER=${SLACK_OWNER:-20}        # another program holds the selection it was asked to take
SLACK_EMULATED=${SLACK_EMULATED:-120} # a program under qemu-user: its window, its answer to a click, its end

wait_until() {
  _wait_slack=$1 _wait_what=$2
  shift 2
  _wait_end=$(($(date +%s) + _wait_slack))
  while ! "$@"; do
    if [ "$(date +%s)" -ge "$_wait_end" ]; then
      echo "gave up after $_wait_slack s waiting for $_wait_what" >&2
      return 1
    fi
    sleep 0.05
  done
  return 0
}

# Conditions that many scripts wait for.
# Whether process $1 has ended (it may still await its parent's wait).
has_ended() {
  ! kill -0 "$1" 2>/dev/null || [ "$(sed 's/.*) //; s/ .*//' "/proc/$1/stat" 2>/dev/null)" = Z ]
}

# A window manager on the test display, as a desktop has one: openbox,
# once it manages windows (its check window, which the root names, exists:
# a name left by an earlier one names a window gone). Its pid in $wm.
start_window_manager() {
  openbox >/dev/null 2>&1 &
  wm=$!
  manages_windows() {
    _wm_check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')
    [ -n "$_wm_check" ] && xprop -id "$_wm_check" _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1
  }
  wait_until "$SLACK_SERVER" "openbox to manage the display" manages_windows
}
