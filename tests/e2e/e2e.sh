#!/usr/bin/env bash
# End-to-end: the real program in a real X server, driven as an operator would, with its
# default options, through what the operator sees: menus by mouse and keyboard, file dialogs
# by typing a path, the boxes read through the clipboard.
# Usage: tests/e2e/e2e.sh BIN_DIR TESTS_DIR [ARTIFACT_DIR]
#   BIN_DIR holds kirav, nconvert and kirav-decode, TESTS_DIR kirav_cw_synth.
# Pastes a beacon text, selects a channel, Shift-clicks channel 15, switches bars and lines,
# takes a capture, steps through the records with the scroll bar; then every menu entry:
# Save CSV..., Open, Edit > Break lines at headers and its undo, Open recording... (and its
# Cancel), Open IQ recording... (a stereo WAV, and raw pairs with their rate), Follow... and
# Stop following, Info, Exit. Each result is checked against what kirav-decode makes of the
# same input. File > Listen... is driven by listen.sh, which needs
# a sound server. Leaves a screenshot of the screen and the capture in ARTIFACT_DIR.
# Every wait is bounded, and every process it starts is ended by its id.
# Helpers run through wait_for and the exit trap.
# shellcheck disable=SC2317,SC2153
set -uo pipefail

usage="usage: $0 BIN_DIR TESTS_DIR [ARTIFACT_DIR]"
bin_dir=$(cd "${1:?$usage}" && pwd)
tests_dir=$(cd "${2:?$usage}" && pwd)
repo=$(cd "$(dirname "$0")/../.." && pwd)
artifacts=${3:-$PWD/e2e-artifacts}
mkdir -p "$artifacts"
artifacts=$(cd "$artifacts" && pwd)
sample="$repo/samples/beacon-sample.txt"
convert=/usr/bin/convert
decode="$bin_dir/kirav-decode"

name=e2e
# shellcheck source=tests/e2e/common.sh
source "$(dirname "$0")/common.sh"

need_tools Xvfb xdotool xclip xwd "$convert" od cmp python3 sox
private_home

# A program folder of its own, with a conf.ini whose picture folder has a blank in its name.
prog="$work/program"
shots="$work/shot pictures"
mkdir -p "$prog" "$shots"
cp "$bin_dir/kirav" "$bin_dir/nconvert" "$prog/"
printf 'SCREENSHOT=YES\r\nIMAGE_PATH=%s/\r\n' "$shots" >"$prog/conf.ini"

start_x_server
start_program "$prog/kirav"
pass "the window opens"

# Without a window manager the window has no frame: its inner area lies right below the menu
# bar.
if ((win_width == inner_width && menu > 0 && menu < 80)); then
  pass "the window measures $inner_width x $inner_height below a menu bar of $menu pixels"
else
  fail "the window measures ${win_width}x$win_height"
fi

# The channel rows count from the "Telemetry" frame at (120, 1440).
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
yellow="255,255,192"
c13="" c15="" green=0 maroon=0
click_channel 6600 360
channel_13_chosen() {
  grab "$work/channel-13.png" || return
  # Near the box's right edge, clear of its left-aligned text.
  c13=$(colour_at "$work/channel-13.png" $((120 + 8520 + 560)) $((1440 + 360 + 142)))
  [[ "$c13" == "$yellow" ]]
}
if wait_for 30 channel_13_chosen; then
  pass "a click on channel 13 highlights its box"
else
  fail "a click on channel 13 highlights its box ($c13)"
fi
xdotool keydown shift
click_channel 6600 840
xdotool keyup shift
shot="$artifacts/e2e-three-channels.png"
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

# The records and the boxes read through the clipboard. Places in twips: the text box, the
# record counter and the scroll bar's right arrow below the chart, and channel 0's value
# (Satellite Time, the CSV's third field) in the "Telemetry" frame.
text_box=(4000 600)
counter_box=(8200 8300)
time_box=$((120 + 2040 + 300)) time_box_y=$((1440 + 360 + 140))
scroll_right=(9870 8347)
# Where the progress dialog's Cancel button stands, in pixels from its bottom right corner.
cancel_from_corner=(50 20)

# Field $3 of record $2 of the CSV file $1.
csv_field() { awk -F, -v r="$2" -v f="$3" 'NR == r + 1 { print $f }' "$1"; }
# Whether the text box holds exactly the file's text.
box_equals() { copy_box "${text_box[@]}" "$work/box.txt" && cmp -s "$work/box.txt" "$1"; }
# Reads the record counter ("#3 / 10") and Satellite Time into shown_record, shown_count and
# shown_time.
read_record() {
  copy_box "${counter_box[@]}" "$work/counter.txt" &&
    copy_box "$time_box" "$time_box_y" "$work/time.txt" || return 1
  read -r shown_record shown_count < <(sed -n 's|^#\([0-9]*\) / \([0-9]*\)$|\1 \2|p' "$work/counter.txt")
  shown_time=$(cat "$work/time.txt")
}
# Whether the window shows the records of the CSV file $1: as many, and the time of the one
# shown. $2, if given, is the record that must be shown.
shows_records() {
  read_record || return 1
  local rows=$(($(wc -l <"$1") - 1))
  [[ "$shown_count" == "$rows" && -n "$shown_time" &&
    "$shown_time" == "$(csv_field "$1" "$shown_record" 3)" && "$shown_record" == "${2:-$shown_record}" ]]
}
records_seen() { echo "record ${shown_record:-?} of ${shown_count:-?} at time '${shown_time:-}'"; }

# The scroll bar: its right arrow steps to the next record of the pasted text.
"$decode" "$sample" >"$work/sample.csv"
if shows_records "$work/sample.csv"; then
  first=$shown_record
  click_at "${scroll_right[@]}"
  if wait_for 30 shows_records "$work/sample.csv" $((first + 1)); then
    pass "the scroll bar's arrow steps from record $first to $shown_record of $shown_count"
  else
    fail "the scroll bar's arrow steps to the next record: $(records_seen)"
  fi
else
  fail "the counter and Satellite Time show the pasted records: $(records_seen)"
fi

# File > Save CSV...: the file equals kirav-decode's CSV of the same text.
if open_window File "Save CSV..." && give_path "$work/saved.csv" &&
  wait_for 50 test -s "$work/saved.csv" && cmp "$work/saved.csv" "$work/sample.csv" >&2; then
  pass "File > Save CSV... writes kirav-decode's CSV of the text"
else
  fail "File > Save CSV... writes kirav-decode's CSV of the text"
fi

# File > Open: a text whose frames stand inside lines, as a decoder that missed line breaks
# writes it.
awk 'NR % 2 == 0 { printf "%s ", $0; next } { print }' "$sample" >"$work/joined.txt"
# A mode-2 frame whose mode reads 04 (kept whole by the breaker) and a header with a character
# added right after it (mended).
printf '%s\n' "VVV QZ7KTRKIRAV04200012382E503010002051F31FEAC1086100E6400620C K" \
  "DE QZ7KTRKIRAVX0200012345A503010002051F40FF9C0FA0FFF661A80CE4 K" >>"$work/joined.txt"
"$decode" "$work/joined.txt" >"$work/joined.csv"
if open_window File Open && give_path "$work/joined.txt" &&
  wait_for 30 box_equals "$work/joined.txt"; then
  pass "File > Open loads the file into the box"
  if shows_records "$work/joined.csv"; then
    pass "its frames show ($(records_seen))"
  else
    fail "its frames show: $(records_seen)"
  fi
else
  fail "File > Open loads the file into the box"
fi

# Edit > Break lines at headers puts each frame on a line of its own, as kirav-decode --split
# does; Ctrl+Z in the box takes it back in one step.
"$decode" --split --text "$work/joined.txt" >"$work/split.txt"
if choose Edit "Break lines at headers" && wait_for 30 box_equals "$work/split.txt"; then
  pass "Edit > Break lines at headers breaks the lines as kirav-decode --split does"
else
  fail "Edit > Break lines at headers breaks the lines as kirav-decode --split does"
fi
click_at "${text_box[@]}"
xdotool key --clearmodifiers ctrl+z
if wait_for 30 box_equals "$work/joined.txt"; then
  pass "Ctrl+Z takes the broken lines back"
else
  fail "Ctrl+Z takes the broken lines back"
fi

# File > Open recording...: a synthesized pass beside a steady carrier 10 dB stronger 80 Hz
# above its tone decodes into the box as kirav-decode decodes it, both its frames. A recording
# of twenty minutes takes long enough for its progress dialog to show, and its Cancel leaves
# the text as it was.
need "$tests_dir/kirav_cw_synth" "$work/beacon.wav" 3 >/dev/null
need sox "$work/beacon.wav" -n stat 2>"$work/beacon.stat"
beacon_seconds=$(awk '/^Length/ { print $3 }' "$work/beacon.stat")
beacon_peak=$(awk '/^Maximum amplitude/ { print $3 }' "$work/beacon.stat")
need sox -n -r 44100 -b 16 "$work/carrier.wav" synth "$beacon_seconds" sine 880 vol 0.25
need sox -m -v "$(awk -v p="$beacon_peak" 'BEGIN { print 0.25 / (p * sqrt(10)) }')" \
  "$work/beacon.wav" "$work/carrier.wav" "$work/pass.wav"
"$decode" --audio "$work/pass.wav" --text >"$work/pass.txt"
if [[ $(grep -c '^QZ7KTR' "$work/pass.txt") == 2 ]]; then
  pass "kirav-decode reads both frames of the pass beside a carrier"
else
  fail "kirav-decode reads both frames of the pass beside a carrier"
fi
need sox "$work/pass.wav" -r 8000 "$work/pass8k.wav"
copies=()
for _ in {1..20}; do copies+=("$work/pass8k.wav"); done
need sox "${copies[@]}" "$work/long.wav"
if open_window File "Open recording..."; then
  pass "File > Open recording... opens its file dialog"
  if give_path "$work/pass.wav" && wait_for 300 box_equals "$work/pass.txt"; then
    pass "the recording decodes into the box as kirav-decode decodes it"
  else
    fail "the recording decodes into the box as kirav-decode decodes it"
  fi
  progress=""
  if open_window File "Open recording..."; then
    file_dialog=$found
    give_path "$work/long.wav" && wait_for_window 100 "$progress_title" "$file_dialog" &&
      progress=$found
  fi
  if [[ -n "$progress" ]]; then
    window_place "$progress"
    xdotool mousemove --window "$progress" $((window_width - cancel_from_corner[0])) \
      $((window_height - cancel_from_corner[1])) click 1
    if wait_for_gone 50 "$progress"; then
      sleep 0.5
      if box_equals "$work/pass.txt"; then
        pass "Cancel in the progress dialog leaves the text as it was"
      else
        fail "Cancel in the progress dialog leaves the text as it was"
      fi
    else
      fail "Cancel closes the progress dialog"
    fi
  else
    fail "a long recording shows its progress dialog"
  fi
else
  fail "File > Open recording... opens its file dialog"
fi

# File > Open IQ recording...: two IQ bands of 16 kHz, each with a pass keyed 2 kHz above
# its middle in noise (Q is I a quarter of the tone's period later), decode into the box as
# kirav-decode --iq decodes them: a 16-bit stereo WAV, and raw 16-bit pairs whose rate the
# operator types into the dialog that asks for it.
for seed in 5 6; do
  need "$tests_dir/kirav_cw_synth" --out "$work/keyed$seed.wav" --frames 8 --chatter VVV \
    --tone 2000 --rate 16000 --snr 20 --seed "$seed" >/dev/null
  need sox -V1 "$work/keyed$seed.wav" "$work/quarter$seed.wav" delay 2s
  need sox -V1 -M "$work/keyed$seed.wav" "$work/quarter$seed.wav" -b 16 "$work/band$seed.wav"
  "$decode" --iq "$work/band$seed.wav" --text >"$work/band$seed.txt"
  grep -q '^QZ7KTRKIRAV 08 ' "$work/band$seed.txt" || fail "kirav-decode --iq finds band $seed's frame"
done
need sox -V1 "$work/band6.wav" -t s16 "$work/band6.iq"
if open_window File "Open IQ recording..."; then
  pass "File > Open IQ recording... opens its file dialog"
  if give_path "$work/band5.wav" && wait_for 300 box_equals "$work/band5.txt"; then
    pass "an IQ recording decodes into the box as kirav-decode --iq decodes it"
  else
    fail "an IQ recording decodes into the box as kirav-decode --iq decodes it"
  fi
  asked=""
  if open_window File "Open IQ recording..." && give_path "$work/band6.iq" &&
    wait_for_window 50 "$iq_rate_title"; then
    asked=$found
    xdotool windowfocus "$asked" 2>/dev/null
    sleep 0.2
    xdotool key ctrl+a
    xdotool type --delay 5 16000
    xdotool key Return
  fi
  if [[ -n "$asked" ]] && wait_for_gone 50 "$asked" && wait_for 300 box_equals "$work/band6.txt"; then
    pass "raw IQ pairs decode at the rate given into the box as kirav-decode --iq decodes them"
  else
    fail "raw IQ pairs decode at the rate given into the box as kirav-decode --iq decodes them"
  fi
else
  fail "File > Open IQ recording... opens its file dialog"
fi

# File > Follow...: the file shows, a line appended to it shows, and the newest record with
# it; after File > Stop following nothing more arrives.
cp "$sample" "$work/follow.txt"
frame=$(grep -m 1 '^QZ7KTRKIRAV' "$sample")
if open_window File "Follow..." && give_path "$work/follow.txt" &&
  wait_for 30 box_equals "$work/follow.txt"; then
  pass "File > Follow... shows the file"
  greyed=("Follow...")
  printf '12:09:00 RX\n%s\n' "$frame" >>"$work/follow.txt"
  "$decode" "$work/follow.txt" >"$work/follow.csv"
  if wait_for 30 box_equals "$work/follow.txt" &&
    shows_records "$work/follow.csv" $(($(wc -l <"$work/follow.csv") - 1)); then
    pass "a frame appended to the followed file shows ($(records_seen))"
  else
    fail "a frame appended to the followed file shows: $(records_seen)"
  fi
  if choose File "Stop following"; then
    greyed=("Stop following")
    cp "$work/follow.txt" "$work/followed.txt"
    printf '12:10:00 RX\n%s\n' "$frame" >>"$work/follow.txt"
    # Twenty times the interval at which a followed file is read.
    sleep 1
    if box_equals "$work/followed.txt"; then
      pass "after File > Stop following, nothing appended shows"
    else
      fail "after File > Stop following, nothing appended shows"
    fi
  fi
else
  fail "File > Follow... shows the file"
fi

# Info: the About window opens, and closes by its close box; the program goes on.
if open_window Info; then
  info=$found
  pass "Info opens the About window"
  if close_window "$info" && wait_for_gone 30 "$info" && ! program_ended; then
    pass "the About window closes and the program goes on"
  else
    fail "the About window closes and the program goes on"
  fi
else
  fail "Info opens the About window"
fi

grab "$artifacts/e2e-screen.png" || fail "screenshot of the screen"

# File > Exit ends the program, without an error.
if choose File Exit && wait_for 50 program_ended; then
  wait "$kirav_pid"
  status=$?
  if ((status == 0)); then
    pass "File > Exit ends the program"
  else
    fail "File > Exit ends the program with status $status"
    cat "$work/kirav.log" >&2
  fi
else
  fail "File > Exit ends the program"
fi
finish
