#!/usr/bin/env bash
# Runs input_method_test through Mozc in hiragana mode, as a Japanese desktop
# types: under IBus (ibus-mozc) or fcitx5 (fcitx5-mozc). Mozc refuses to run
# as root, so when run as root the input method, its session bus and the
# test run as nobody, with a HOME of their own. Run it under
# scripts/own-display. Without the input method's packages it says so and is
# skipped.
# Usage: input_method_test.sh ibus|fcitx5 TEST_BINARY [GTEST_ARGS...]
set -euo pipefail

if [ "${1:-}" = --session ]; then
  # Inside the session bus, as the user the input method runs as.
  im=$2
  shift 2
  . "$(dirname "$0")/wait_until.sh"
  if [ "$im" = ibus ]; then
    ibus-daemon --xim=false --panel=disable --replace >"$HOME/im.log" 2>&1 &
  else
    fcitx5 --disable=wayland,waylandim,notificationitem,clipboard >"$HOME/im.log" 2>&1 &
  fi
  daemon=$!
  trap 'kill "$daemon" 2>/dev/null || true; wait "$daemon" 2>/dev/null || true' EXIT
  ready() {
    if [ "$im" = ibus ]; then
      ibus engine mozc-jp >/dev/null 2>&1 || true
      [ "$(ibus engine 2>/dev/null || true)" = mozc-jp ]
    else
      # Asked without starting it: fcitx5-remote would have the bus start a
      # second fcitx5, which takes the name from this one.
      dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.fcitx.Fcitx5 2>/dev/null | grep -q 'boolean true'
    fi
  }
  if ! wait_until "$SLACK_SERVER" "$im to run with Mozc" ready; then
    echo "input_method_test.sh: $im did not start with Mozc; its log:" >&2
    cat "$HOME/im.log" >&2
    exit 1
  fi
  module=ibus
  [ "$im" = fcitx5 ] && module=fcitx
  status=0
  QT_IM_MODULE=$module "$@" || status=$?
  exit "$status"
fi

im=$1
binary=$2
shift 2
missing=()
if [ "$im" = ibus ]; then
  command -v ibus-daemon >/dev/null || missing+=(ibus)
  [ -e /usr/share/ibus/component/mozc.xml ] || missing+=(ibus-mozc)
else
  command -v fcitx5 >/dev/null || missing+=(fcitx5)
  [ -e /usr/share/fcitx5/inputmethod/mozc.conf ] || missing+=(fcitx5-mozc)
  # Qt brings no fcitx5 client of its own: it lies beside Qt's IBus one.
  ibus_client=$(find /usr/lib -path '*/qt6/plugins/platforminputcontexts/libibusplatforminputcontextplugin.so' \
    2>/dev/null | head -n1)
  [ -n "$ibus_client" ] && [ -e "$(dirname "$ibus_client")/libfcitx5platforminputcontextplugin.so" ] ||
    missing+=(fcitx5-frontend-qt6)
fi
command -v dbus-run-session >/dev/null || missing+=(dbus-daemon)
command -v setpriv >/dev/null || missing+=(util-linux)
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIPPED: the input method test needs the packages ${missing[*]} (scripts/packages.txt lists them)"
  exit 0
fi

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
home=$dir/home
mkdir -p "$home/.config/mozc" "$home/.config/fcitx5" "$home/run"
chmod 700 "$home/run"
# Mozc starts in hiragana mode, as users set it up to; under fcitx5 it
# comes after the keyboard and is on from the start.
cat >"$home/.config/mozc/ibus_config.textproto" <<'END'
engines {
  name: "mozc-jp"
  longname: "Mozc"
  layout: "default"
  layout_variant: ""
  layout_option: ""
  rank: 80
}
active_on_launch: True
END
cat >"$home/.config/fcitx5/profile" <<'END'
[Groups/0]
Name=Default
Default Layout=us
DefaultIM=mozc

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=mozc
Layout=

[GroupOrder]
0=Default
END
cat >"$home/.config/fcitx5/config" <<'END'
[Behavior]
ActiveByDefault=True
ShareInputState=All
END
# A copy the user can reach, wherever the build lies.
cp "$binary" "$dir/"
cp "$0" "$dir/session.sh"
cp "$(dirname "$0")/../../scripts/wait_until.sh" "$dir/"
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
  GSETTINGS_BACKEND=memory QT_QPA_PLATFORM=xcb "${shots[@]}" \
  dbus-run-session -- "$dir/session.sh" --session "$im" "$dir/$(basename "$binary")" "$@"
