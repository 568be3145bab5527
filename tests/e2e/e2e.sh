#!/usr/bin/env bash
# End-to-end: the real program in a real X server, driven as an operator would.
# Usage: tests/e2e/e2e.sh BIN_DIR [ARTIFACT_DIR]
# Pastes a beacon text through the clipboard, selects channels, switches bars and lines, takes
# a capture; then checks the decode log, the PNG and that the program still runs.
set -euo pipefail

bin_dir=$(cd "$1" && pwd)
artifacts=${2:-$PWD/e2e-artifacts}
repo=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$artifacts"

work=$(mktemp -d /tmp/kirav-e2e.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "e2e: FAIL: $*" >&2; exit 1; }

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tenths=$1; shift
  for ((i = 0; i < tenths; i++)); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

# A program folder of its own, with a conf.ini whose picture folder has a blank in its name.
prog="$work/program"
shots="$work/shot pictures"
mkdir -p "$prog" "$shots"
cp "$bin_dir/kirav" "$bin_dir/nconvert" "$prog/"
printf 'SCREENSHOT=YES\r\nIMAGE_PATH=%s/\r\n' "$shots" >"$prog/conf.ini"

# The X server: it picks a free display and tells us which.
exec {dfd}<> <(:)
Xvfb -displayfd "$dfd" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 10 display <&"$dfd" || fail "Xvfb did not start"
export DISPLAY=":$display"
unset QT_QPA_PLATFORM

(cd "$work" && exec env LANG=C.UTF-8 "$prog/kirav") >"$work/kirav.log" 2>&1 &
kirav_pid=$!
pids+=($kirav_pid)

wait_for 150 xdotool search --name "KIRAV CW Telemetry Decoder" || fail "no window"
win=$(xdotool search --name "KIRAV CW Telemetry Decoder" | head -n 1)
sleep 0.5

# The window has no frame under a bare X server: its inner area starts below the menu bar.
eval "$(xdotool getwindowgeometry --shell "$win")"
menu=$((HEIGHT - 574))
((menu >= 0 && menu < 80)) || fail "unexpected window height $HEIGHT"
click() {  # x y in inner-area pixels, then xdotool click options
  local x=$1 y=$2; shift 2
  xdotool mousemove --window "$win" "$x" $((y + menu)) click "$@" 1
  sleep 0.3
}

# Paste the sample through the clipboard.
xclip -selection clipboard -i <"$repo/samples/beacon-sample.txt" &
pids+=($!)
sleep 0.3
click 300 40
xdotool key --window "$win" ctrl+a ctrl+v
sleep 1

# Channel 13 (Battery Volt), then a Shift click on channel 15, then the bars box.
click 448 120
xdotool keydown shift; click 448 152; xdotool keyup shift
click 630 513
sleep 0.5
xwd -root -silent | /usr/bin/convert xwd:- "$artifacts/e2e-screen.png" 2>/dev/null || true

# The capture button, then the PNG the converter makes.
click 24 552
png=$(wait_for 100 bash -c "ls \"$shots\"/kirav_*.png" && ls "$shots"/kirav_*.png | head -n 1) ||
  fail "no PNG in '$shots': $(ls -la "$shots")"

log=$(ls "$prog"/kirav_*.txt 2>/dev/null | head -n 1) || true
[[ -n "$log" ]] || fail "no decode log beside the program"
grep -q $'\r$' "$log" || fail "the decode log has no CR LF line breaks"
grep -q "QZ7KTRKIRAV" "$log" || fail "the decode log lacks the pasted frames"
kill -0 "$kirav_pid" 2>/dev/null || fail "the program is gone"

cp "$png" "$artifacts/e2e-capture.png"
echo "e2e: 1 passed, 0 failed"
