#!/usr/bin/env bash
# A long random run against the program's window from outside, as a user
# and other programs would: keys, clicks on the buttons and into the entry,
# pastes and middle clicks of hostile text from another program, error boxes,
# and at the end of each run of the program an ending signal or the close
# box, also with a box up and in bursts. Every run must end with exit code 0
# and no sanitizer report.
# Usage: soak_test.sh SECONDS PROGRAM WM-CLOSE-TOOL
# DENTAKU_SOAK_SEED repeats a run that failed. Prints its figures at the end.
set -uo pipefail
seconds=$1 program=$2 wm_close=$3
out=$(mktemp) err=$(mktemp) text=$(mktemp)
pid="" owner=""
stop_owner() { [ -n "$owner" ] && kill "$owner" 2>/dev/null && wait "$owner" 2>/dev/null; owner=""; }
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; stop_owner; rm -f "$out" "$err" "$text"' EXIT
. "$(dirname "$0")/program_helpers.sh"

: "${DISPLAY:?the test needs the test X server}"
seed=${DENTAKU_SOAK_SEED:-$(od -An -N2 -tu2 /dev/urandom | tr -d ' ')}
RANDOM=$seed
echo "seed $seed (DENTAKU_SOAK_SEED repeats it)"

pick() { local choices=("$@"); echo "${choices[RANDOM % ${#choices[@]}]}"; }
reported() { grep -qE 'runtime error|AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer' "$err"; }

# Window-relative points: the entry, and the five buttons at 96 dpi.
declare -A button=([plus]="200 125" [equals]="300 125" [minus]="200 165" [times]="200 205" [divide]="200 245")
X=0 Y=0
# xdotool with its pointer moved to a window-relative point first.
at() { local x=$1 y=$2; shift 2; xdotool mousemove $((X + x)) $((Y + y)) "$@"; }

# Text another program offers: digits and signs among U+FEFF, U+FFFD, a
# combining mark, Arabic, a character beyond the basic plane, a surrogate's
# and an overlong encoding, and NUL.
hostile_text() {
  local pieces=('1' '2' '.' '-' 'e' '9' ' ' '\xef\xbb\xbf' '\xef\xbf\xbd' '\xcc\x81' '\xd8\xa7'
                '\xf0\x9f\x98\x80' '\xed\xa0\x80' '\xc0\xaf' '\x00')
  local n=$((RANDOM % 12 + 1)) s=""
  for ((i = 0; i < n; i++)); do s+=$(pick "${pieces[@]}"); done
  printf '%b' "$s" >"$text"
}
offer() {  # $1: clipboard or primary
  stop_owner
  hostile_text
  xclip -quiet -selection "$1" -t UTF8_STRING -i "$text" >/dev/null 2>&1 &
  owner=$!
  # Offered once xclip holds the selection; the window may take the primary
  # one back at once (a selection made by an event still on its way), which
  # ends xclip.
  offered() { has_ended "$owner" || timeout 5 xclip -o -selection "$1" -t UTF8_STRING 2>/dev/null | cmp -s - "$text"; }
  wait_until "$SLACK_OWNER" "xclip to offer the text" offered "$1" || fail "xclip did not take the $1 selection"
}

keys=(BackSpace Delete Left Right Home End shift+Left shift+Right shift+Home shift+End ctrl+a
      ctrl+c ctrl+x ctrl+v ctrl+z ctrl+shift+z ctrl+Left ctrl+Right Tab shift+Tab Return space
      Escape Up Down KP_Add KP_1)
events=0 runs=0
one_event() {
  local x=$((170 + RANDOM % 115))  # somewhere in the entry
  case $((RANDOM % 10)) in
  0 | 1 | 2) xdotool type --delay 0 -- "$(pick 1 2 3 0 . - e 5 ' ' 12 3.5 1e308 -0 ,)" ;;
  3 | 4) xdotool key --delay 0 "$(pick "${keys[@]}")" ;;
  5) at ${button[$(pick plus equals minus times divide)]} click --delay 1 1 ;;
  6) at "$x" 82 click --repeat $((RANDOM % 3 + 1)) --delay 30 1 ;;
  7) offer clipboard; at "$x" 82 click --delay 1 1 key --delay 0 ctrl+v ;;
  8) offer primary; at "$x" 82 click --delay 1 2 ;;
  9) at "$x" 82 mousedown 1 mousemove_relative -- $((RANDOM % 80 - 40)) 0 mouseup 1 ;;
  esac
  events=$((events + 1))
}

end_run() {
  local how
  how=$(pick TERM INT HUP USR1 ALRM close burst)
  case $how in
  close)
    # A window blocked by the box does not close: the box goes first, as a
    # user would close it; a box still coming up from the last click goes
    # at the next try.
    closed() {
      local box
      box=$(xdotool search --all --onlyvisible --pid "$pid" --name "^$(basename "$program")\$" 2>/dev/null | head -n1)
      [ -n "$box" ] && "$wm_close" "$box"
      "$wm_close" "$main_window" 2>/dev/null
      has_ended "$pid"
    }
    wait_until "$SLACK_END" "the program to end after its windows were closed" closed
    ;;
  burst) for _ in $(seq 50); do kill -s HUP "$pid" 2>/dev/null; done ;;
  *) kill -s "$how" "$pid" ;;
  esac
  if ! wait_until "$SLACK_END" "the program to end" has_ended "$pid"; then
    local shown=""
    for w in $(xdotool search --all --onlyvisible --pid "$pid" "" 2>/dev/null); do
      shown+=" \"$(xdotool getwindowname "$w")\" ($(xdotool getwindowgeometry "$w" | awk '/Geometry/ {print $2}'))"
    done
    fail "run $runs (seed $seed): still running after $how; windows shown:$shown"
  fi
  local rc=0
  wait "$pid" || rc=$?
  pid=""
  [ "$rc" -eq 0 ] || fail "run $runs (seed $seed): exit code $rc after $how"
  reported && fail "run $runs (seed $seed): a sanitizer report"
}

start_time=$SECONDS
while ((SECONDS - start_time < seconds)); do
  env --default-signal=SIGINT "$program" >"$out" 2>"$err" &
  pid=$!
  runs=$((runs + 1))
  main_window=$(window_of "$pid" '^Form1$')
  [ -n "$main_window" ] || fail "run $runs: no window"
  eval "$(xdotool getwindowgeometry --shell "$main_window" | grep -E '^[XY]=')"
  at 200 82 click --delay 1 1
  for ((k = RANDOM % 150 + 10; k > 0 && SECONDS - start_time < seconds; k--)); do
    one_event
    kill -0 "$pid" 2>/dev/null || fail "run $runs (seed $seed): the program ended by itself"
  done
  end_run
done
stop_owner
echo "soak: $((SECONDS - start_time)) s, $runs runs of the program, $events events, 0 sanitizer reports"
