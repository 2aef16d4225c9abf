# Shared by the scripts that run the program from outside: sourced after
# they set $out and $err, the files the program's output goes to.

fail() { echo "FAIL: $*"; echo "--- stdout"; cat "$out"; echo "--- stderr"; cat "$err"; exit 1; }

# The id of the visible window of process $1 whose title is $2, waiting up to 10 s.
window_of() {
  local id=""
  for _ in $(seq 100); do
    id=$(xdotool search --all --onlyvisible --pid "$1" --name "$2" 2>/dev/null | head -n1)
    [ -n "$id" ] && break
    sleep 0.1
  done
  echo "$id"
}
