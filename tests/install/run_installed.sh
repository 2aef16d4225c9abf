#!/bin/sh
# Starts the installed program on the test X display, waits for its main
# window to be visible, closes it as a window manager's close box would, and
# expects the process to end by itself with exit code 0.
# Usage: run_installed.sh PROGRAM WM-CLOSE
set -u
program=$1 wm_close=$2
if [ -z "${DISPLAY:-}" ]; then
  echo "SKIP: no X display (./scripts/test provides one)"
  exit 77
fi

. "$(dirname "$0")/../../scripts/wait_until.sh"

"$program" &
pid=$!
# Only this process's window: other tests may have a "Form1" open too. One
# search at a time, retried: xdotool dies of BadWindow when another client's
# window goes away while it walks the window tree.
win=
visible() { win=$(xdotool search --onlyvisible --all --pid "$pid" --name '^Form1$' 2>/dev/null | head -n 1); [ -n "$win" ]; }
if ! wait_until "$SLACK_WINDOW" "the window Form1" visible; then
  echo "FAIL: no visible window \"Form1\" of process $pid"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  exit 1
fi
echo "window $win is visible; asking it to close"
"$wm_close" "$win" || { kill "$pid" 2>/dev/null; exit 1; }

# The close must end the program.
if ! wait_until "$SLACK_END" "the program to end" has_ended "$pid"; then
  echo "FAIL: still running after its window was closed"
  kill "$pid" 2>/dev/null
  exit 1
fi
rc=0
wait "$pid" || rc=$?
if [ "$rc" -ne 0 ]; then
  echo "FAIL: the program ended with status $rc after its window was closed"
  exit 1
fi
echo "the program exited with 0 after its window was closed"
