# Shared by the scripts that run the program from outside: sourced after
# they set $out and $err, the files the program's output goes to.
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wait_until.sh"

fail() { echo "FAIL: $*"; echo "--- stdout"; cat "$out"; echo "--- stderr"; cat "$err"; exit 1; }

# The id of the visible window of process $1 whose title is $2, once there is
# one; nothing when none comes.
window_of() {
  local id=""
  visible_window() { id=$(xdotool search --all --onlyvisible --pid "$1" --name "$2" 2>/dev/null | head -n1); [ -n "$id" ]; }
  wait_until "$SLACK_WINDOW" "a visible window of process $1 titled $2" visible_window "$1" "$2"
  echo "$id"
}
