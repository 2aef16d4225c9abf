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

"$program" &
pid=$!
# Only this process's window: other tests may have a "Form1" open too. One
# search at a time, retried: xdotool dies of BadWindow when another client's
# window goes away while it walks the window tree.
win=
for _ in $(seq 200); do
  win=$(xdotool search --onlyvisible --all --pid "$pid" --name '^Form1$' 2>/dev/null | head -n 1)
  [ -n "$win" ] && break
  sleep 0.1
done
if [ -z "$win" ]; then
  echo "FAIL: no visible window \"Form1\" of process $pid within 20 s"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  exit 1
fi
echo "window $win is visible; asking it to close"
"$wm_close" "$win" || { kill "$pid" 2>/dev/null; exit 1; }

# The close must end the program; give it a few seconds.
( trap 'kill "$nap" 2>/dev/null; exit 0' TERM
  sleep 10 & nap=$!
  wait "$nap" && kill "$pid" 2>/dev/null ) </dev/null >/dev/null 2>&1 &
watchdog=$!
wait "$pid"
rc=$?
kill "$watchdog" 2>/dev/null
if [ "$rc" -ne 0 ]; then
  echo "FAIL: the program ended with status $rc after its window was closed" \
       "(143: still running after 10 s, stopped by the test)"
  exit 1
fi
echo "the program exited with 0 after its window was closed"
