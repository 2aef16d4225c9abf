#!/usr/bin/env bash
# The program as a screen reader meets it (screen_reader.py starts, drives
# and closes it), on a session D-Bus of its own, where the AT-SPI registry
# starts on demand.
# Usage: screen_reader_test.sh x11 PROGRAM WM-CLOSE   (on the test X display)
#        screen_reader_test.sh wayland PROGRAM        (under a headless Weston of its own)
#        screen_reader_test.sh wayland-lost PROGRAM   (Weston killed under the program)
#        screen_reader_test.sh wayland-lost-box PROGRAM   (the same with an error box up)
# x11 ends the program by closing its window, as a window manager's close
# box does. A headless Weston has no input and no way to ask a window to
# close, so wayland ends it with SIGTERM, which must end it with code 0 too;
# the wayland-lost modes take its compositor away, which must too.
set -uo pipefail
mode=$1 program=$2 wm_close=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/wait_until.sh"

# The runtime directory is the run's own before the session bus starts:
# the bus's services (the accessibility bus among them) put their sockets
# there, and runs side by side on Wayland have no display number to keep
# theirs apart. Nor may they see an X display: the accessibility bus
# publishes its address on the display's root window, where runs side by
# side would take one another's.
case $mode in wayland*) unset DISPLAY ;; esac
if [ -z "${DENTAKU_TEST_SESSION_BUS:-}" ]; then
  dir=$(mktemp -d)
  chmod 700 "$dir"
  exec env DENTAKU_TEST_SESSION_BUS=1 XDG_RUNTIME_DIR="$dir" dbus-run-session -- "$0" "$@" \
    2> >(grep -v 'fd limit' >&2)
fi

dir=$XDG_RUNTIME_DIR
weston=
cleanup() {
  [ -n "$weston" ] && kill "$weston" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
# The program's stderr without Wayland's log of its requests.
fail() { echo "FAIL: $*"; echo "--- program's stderr"; grep -v '^\[' "$dir/err" 2>/dev/null; exit 1; }

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

case $mode in
x11)
  : "${DISPLAY:?the test needs the test X server}"
  export QT_QPA_PLATFORM=xcb
  ;;
wayland | wayland-lost | wayland-lost-box)
  unset DISPLAY
  export QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=dentaku-test
  weston --backend=headless-backend.so --socket="$WAYLAND_DISPLAY" --idle-time=0 \
    >"$dir/weston.log" 2>&1 </dev/null &
  weston=$!
  listens() { [ -S "$dir/$WAYLAND_DISPLAY" ] || { has_ended "$weston" && return 0; return 1; }; }
  wait_until "$SLACK_SERVER" "Weston to listen" listens && [ -S "$dir/$WAYLAND_DISPLAY" ] ||
    { cat "$dir/weston.log"; fail "Weston did not start"; }
  # Wayland's own log of the program's requests shows the app id it sets.
  export WAYLAND_DEBUG=client
  ;;
*)
  echo "unknown mode $mode" >&2
  exit 2
  ;;
esac

ending=($wm_close)
case $mode in
wayland-lost) ending=(--lose-compositor "$weston") ;;
wayland-lost-box) ending=(--lose-compositor "$weston" --with-box) ;;
esac
rc=0
timeout 90 /usr/bin/python3 "$here/screen_reader.py" "$dir/err" "$program" "${ending[@]}" || rc=$?
if [ "$mode" = wayland-lost ] || [ "$mode" = wayland-lost-box ]; then
  grep -q 'The Wayland connection' "$dir/err" || fail "the program never heard that its compositor went away"
fi
if [ "$mode" = wayland ]; then
  grep -q 'set_app_id("io.github.dentaku.Dentaku")' "$dir/err" ||
    fail "the window's app id is not the desktop entry's io.github.dentaku.Dentaku"
fi
[ "$rc" -eq 0 ] || fail "the program as AT-SPI shows it"
echo "ok: $mode"
