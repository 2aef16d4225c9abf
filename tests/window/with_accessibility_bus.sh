#!/usr/bin/env bash
# Runs a command with the accessibility bus up on the session bus it runs on
# (under dbus-run-session): Qt's AT-SPI bridge joins it only when it is
# already registered, and a screen reader would have started it.
# Usage: dbus-run-session -- with_accessibility_bus.sh COMMAND [ARGS...]
set -euo pipefail
dir=$(mktemp -d)
chmod 700 "$dir"
trap 'rm -rf "$dir"' EXIT
export XDG_RUNTIME_DIR=$dir
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null
"$@"
