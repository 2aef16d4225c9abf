#!/usr/bin/env bash
# Runs input_method_test under IBus with Mozc in hiragana mode, as a Japanese
# desktop types. Mozc refuses to run as root, so when run as root the input
# method, its session bus and the test run as nobody, with a HOME of their
# own. Run it under on_own_display.sh. Without the input method's packages it
# says so and is skipped.
# Usage: input_method_test.sh TEST_BINARY [GTEST_ARGS...]
set -euo pipefail

if [ "${1:-}" = --session ]; then
  # Inside the session bus, as the user the input method runs as.
  shift
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  ibus-daemon --xim=false --panel=disable --replace >"$HOME/ibus.log" 2>&1 &
  daemon=$!
  trap 'kill "$daemon" 2>/dev/null || true; wait "$daemon" 2>/dev/null || true' EXIT
  engine=
  for _ in $(seq 100); do
    ibus engine mozc-jp >/dev/null 2>&1 || true
    engine=$(ibus engine 2>/dev/null || true)
    [ "$engine" = mozc-jp ] && break
    sleep 0.1
  done
  if [ "$engine" != mozc-jp ]; then
    echo "input_method_test.sh: IBus did not take up Mozc; its log:" >&2
    cat "$HOME/ibus.log" >&2
    exit 1
  fi
  status=0
  "$@" || status=$?
  exit "$status"
fi

binary=$1
shift
missing=()
command -v ibus-daemon >/dev/null || missing+=(ibus)
[ -e /usr/share/ibus/component/mozc.xml ] || missing+=(ibus-mozc)
command -v dbus-run-session >/dev/null || missing+=(dbus-daemon)
command -v setpriv >/dev/null || missing+=(util-linux)
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIPPED: the input method test needs the packages ${missing[*]} (scripts/packages.txt lists them)"
  exit 0
fi

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
home=$dir/home
mkdir -p "$home/.config/mozc"
# Mozc starts in hiragana mode, as users set it up to.
cat >"$home/.config/mozc/ibus_config.textproto" <<'EOF'
engines {
  name: "mozc-jp"
  longname: "Mozc"
  layout: "default"
  layout_variant: ""
  layout_option: ""
  rank: 80
}
active_on_launch: True
EOF
# A copy the user can reach, wherever the build lies.
cp "$binary" "$dir/"
cp "$0" "$dir/session.sh"
chmod 755 "$dir"
as_user=()
if [ "$(id -u)" = 0 ]; then
  chown -R nobody:nogroup "$home"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
shots=()
[ -n "${DENTAKU_TEST_SHOTS:-}" ] && shots=("DENTAKU_TEST_SHOTS=$DENTAKU_TEST_SHOTS")
"${as_user[@]}" env -i PATH="$PATH" HOME="$home" DISPLAY="$DISPLAY" LANG=C.UTF-8 \
  XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
  GSETTINGS_BACKEND=memory QT_QPA_PLATFORM=xcb QT_IM_MODULE=ibus "${shots[@]}" \
  dbus-run-session -- "$dir/session.sh" --session "$dir/$(basename "$binary")" "$@"
