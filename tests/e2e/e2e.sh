#!/usr/bin/env bash
# End-to-end: the real program in a real X server, driven as an operator would.
# Usage: tests/e2e/e2e.sh BIN_DIR [ARTIFACT_DIR]
# Pastes a beacon text through the clipboard, selects a channel, Shift-clicks channel 15,
# switches bars and lines, takes a capture; then checks the decode log, the PNG and that the
# program still runs. Leaves a screenshot of the screen and the capture in ARTIFACT_DIR.
# Every wait is bounded, and every process it starts is ended by its id.
# Helpers run through wait_for and the exit trap, and xdotool's --shell output sets
# WIDTH, HEIGHT, X and Y.
# shellcheck disable=SC2317,SC2153
set -uo pipefail

bin_dir=$(cd "${1:?usage: $0 BIN_DIR [ARTIFACT_DIR]}" && pwd)
repo=$(cd "$(dirname "$0")/../.." && pwd)
artifacts=${2:-$PWD/e2e-artifacts}
mkdir -p "$artifacts"
artifacts=$(cd "$artifacts" && pwd)
sample="$repo/samples/beacon-sample.txt"
title="KIRAV CW Telemetry Decoder"
convert=/usr/bin/convert

name=e2e
# shellcheck source=tests/e2e/common.sh
source "$(dirname "$0")/common.sh"

for tool in Xvfb xdotool xclip xwd "$convert" od cmp; do
  command -v "$tool" >/dev/null || { fail "missing tool $tool"; finish; }
done

# A program folder of its own, with a conf.ini whose picture folder has a blank in its name.
prog="$work/program"
shots="$work/shot pictures"
mkdir -p "$prog" "$shots"
cp "$bin_dir/kirav" "$bin_dir/nconvert" "$prog/"
printf 'SCREENSHOT=YES\r\nIMAGE_PATH=%s/\r\n' "$shots" >"$prog/conf.ini"

# The X server picks a free display and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=("$!")
need wait_for 100 grep -q '^[0-9][0-9]*$' "$work/display"
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
echo "e2e: X server on $DISPLAY"

# The program starts in another folder than its own, as from a desktop menu.
(cd "$work" && exec env LANG=C.UTF-8 "$prog/kirav") >"$work/kirav.log" 2>&1 &
kirav_pid=$!
pids+=("$kirav_pid")

if wait_for 150 xdotool search --onlyvisible --name "$title"; then
  pass "the window opens"
else
  fail "the window opens"
  cat "$work/kirav.log" >&2
  finish
fi
win=$(xdotool search --onlyvisible --name "$title" | head -n 1)
sleep 1

# Without a window manager the window has no frame: its inner area of 669 x 574 pixels lies
# right below the menu bar.
eval "$(xdotool getwindowgeometry --shell "$win")"
menu=$((HEIGHT - 574))
if ((WIDTH == 669 && menu > 0 && menu < 80)); then
  pass "the window measures 669 x 574 below a menu bar of $menu pixels"
else
  fail "the window measures ${WIDTH}x$HEIGHT"
fi
win_x=$X
win_y=$Y

# Places in the window are given in twips, 15 to a pixel; the channel rows count from the
# "Telemetry" frame at (120, 1440).
px() { echo $(($1 / 15)); }
# Clicks the point (x, y) of the inner area, in twips; further arguments go to xdotool first.
click_at() {
  local x=$1 y=$2
  xdotool mousemove --window "$win" "$(px "$x")" $(($(px "$y") + menu)) click 1
  sleep 0.4
}
# A channel's option button: column left, line top, both within the frame.
click_channel() { click_at $((120 + $1 + 150)) $((1440 + $2 + 127)); }
# The screen as the operator sees it, into a PNG file.
grab() { xwd -root -silent | "$convert" xwd:- "$1"; }
# The colour of a point of the inner area (twips) in a screen picture, as "r,g,b".
colour_at() {
  local x=$(($(px "$2") + win_x)) y=$(($(px "$3") + menu + win_y)) c
  for c in r g b; do
    "$convert" "$1" -format "%[fx:round(255*p{$x,$y}.$c)]" info: || return
    [[ $c == b ]] || printf ,
  done
}
# The centre of channel value box (valueBox_N) at a column's box left and a line top.
value_box_colour() { colour_at "$1" $((120 + $2 + 307)) $((1440 + $3 + 142)); }
# How many pixels of the chart (in the frame at (120, 3720)) have the colour "r,g,b".
chart_pixels() {
  local left=$(($(px 240) + win_x)) top=$(($(px 3960) + menu + win_y))
  "$convert" "$1" -crop "$(px 9615)x$(px 3975)+$left+$top" +repage \
    -fill black +opaque "rgb($2)" -fill white -opaque "rgb($2)" \
    -format "%[fx:round(mean*w*h)]" info:
}

# The decode log beside the program: the pasted text with CR LF line breaks and a last CR LF.
{ sed 's/$/\r/' "$sample"; printf '\r\n'; } >"$work/expected-log"
log_matches() {
  local log
  for log in "$prog"/kirav_*.txt; do cmp -s "$log" "$work/expected-log" && return 0; done
  return 1
}

# Paste the sample through the clipboard with Ctrl+V into beaconText. Ctrl+A first makes the paste
# replace the whole text, so a window still busy starting up may simply be given it again.
xclip -quiet -selection clipboard -i "$sample" >/dev/null 2>&1 &
pids+=("$!")
sleep 0.3
for _ in 1 2 3; do
  click_at 4000 600
  xdotool key --clearmodifiers ctrl+a ctrl+v
  wait_for 50 log_matches && break
done
if log_matches; then
  pass "the decode log holds the pasted text with CR LF line breaks"
else
  fail "the decode log holds the pasted text with CR LF line breaks: $(ls "$prog")"
  for log in "$prog"/kirav_*.txt; do [[ -e "$log" ]] && cmp "$log" "$work/expected-log" >&2; done
fi

# Channel 13 (column C, first line), then Shift and channel 15 (column C, third line): the box
# of the channel last chosen is highlighted, and the chart draws channels 14, 15 and 16 in
# their three series colours (the second one green, the third one maroon).
click_channel 6600 360
xdotool keydown shift
click_channel 6600 840
xdotool keyup shift
shot="$artifacts/e2e-three-channels.png"
yellow="255,255,192"
c13="" c15="" green=0 maroon=0
# Grabs the screen until both show (the window may repaint late on a busy machine).
three_channels_shown() {
  grab "$shot" || return
  c13=$(value_box_colour "$shot" 8520 360)
  c15=$(value_box_colour "$shot" 8520 840)
  green=$(chart_pixels "$shot" 34,139,34)
  maroon=$(chart_pixels "$shot" 176,48,96)
  [[ "$c15" == "$yellow" && "$c13" != "$yellow" ]] && ((green > 50 && maroon > 50))
}
wait_for 30 three_channels_shown
if [[ "$c15" == "$yellow" && "$c13" != "$yellow" ]]; then
  pass "the Shift-click selects channel 15"
else
  fail "the Shift-click selects channel 15 (box 13: $c13, box 15: $c15)"
fi
if ((green > 50 && maroon > 50)); then
  pass "the Shift-click plots three channels ($green green, $maroon maroon pixels)"
else
  fail "the Shift-click plots three channels ($green green, $maroon maroon pixels)"
fi

# "B" in the chart frame: from bars to lines, of the selected channel alone.
click_at $((120 + 9360 + 90)) $((3720 + 3960 + 127))
one_channel_shown() {
  grab "$work/after-b.png" || return
  green=$(chart_pixels "$work/after-b.png" 34,139,34)
  maroon=$(chart_pixels "$work/after-b.png" 176,48,96)
  ((green == 0 && maroon == 0))
}
if wait_for 30 one_channel_shown; then
  pass "the B box redraws the selected channel alone"
else
  fail "the B box redraws the selected channel alone ($green green, $maroon maroon pixels)"
fi

# "S": a BMP that the converter turns into a PNG of the whole inner area, then deletes.
click_at $((120 + 247)) $((8160 + 127))
png_done() {
  local pngs=("$shots"/kirav_*.png) bmps=("$shots"/kirav_*.bmp)
  [[ -s "${pngs[0]}" && ! -e "${bmps[0]}" ]]
}
if wait_for 150 png_done; then
  pngs=("$shots"/kirav_*.png)
  png=${pngs[0]}
  read -r -a head <<<"$(od -An -tu1 -N24 "$png" | tr "\n" " ")"
  signature="${head[*]:0:8}"
  width=$(((head[16] << 24) | (head[17] << 16) | (head[18] << 8) | head[19]))
  height=$(((head[20] << 24) | (head[21] << 16) | (head[22] << 8) | head[23]))
  if [[ "$signature" == "137 80 78 71 13 10 26 10" && $width == 669 && $height == 574 ]]; then
    pass "the capture is a PNG of 669 x 574 in '$shots'"
  else
    fail "the capture is a PNG of 669 x 574 (signature $signature, $width x $height)"
  fi
  cp "$png" "$artifacts/e2e-capture.png"
else
  fail "a PNG in '$shots': $(ls -A "$shots")"
fi

grab "$artifacts/e2e-screen.png" || fail "screenshot of the screen"
if kill -0 "$kirav_pid" 2>/dev/null && xdotool search --onlyvisible --name "$title" >/dev/null; then
  pass "the program still runs"
else
  fail "the program still runs"
  cat "$work/kirav.log" >&2
fi
finish
