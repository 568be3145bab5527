#!/usr/bin/env bash
# End-to-end listening: the real program listens to a private sound server while a
# synthesized pass plays into it, as an operator would during a pass.
# Usage: tests/e2e/listen.sh BIN_DIR TESTS_DIR [ARTIFACT_DIR]
#   BIN_DIR holds kirav and kirav-decode, TESTS_DIR kirav_cw_synth.
# Starts Xvfb and a private PulseAudio server (own runtime folder, no autospawn, a null sink
# and, as the default input, a source remapped from its monitor), opens File > Listen... with the keyboard and starts
# listening to the default input (nothing is remembered in the fresh configuration folder),
# plays the pass with paplay, and checks that the frames arrive in the text box (the decode
# log) equal to what kirav-decode recovers from the same audio as a recording. Prints each
# frame's delay from the end of its last keyed character to the record in the box (the
# window's KIRAV_LISTEN_TRACE) and the program's CPU use while listening; then takes the
# input away in the middle of a second pass: the program stays, the text stays. Then a passband
# with a stronger station keying beside a weaker beacon: a click on the beacon in the waterfall
# has the decoder take its frame.
# Leaves listen-panel.png and listen-figures.txt in ARTIFACT_DIR. Every wait is bounded;
# every process it starts is ended by its id. Last, the sound server goes away mid-pass and
# comes back: listening ends saying so, and Start listens again in the same program.
# shellcheck disable=SC2317,SC2153
set -uo pipefail

bin_dir=$(cd "${1:?usage: $0 BIN_DIR TESTS_DIR [ARTIFACT_DIR]}" && pwd)
tests_dir=$(cd "${2:?usage: $0 BIN_DIR TESTS_DIR [ARTIFACT_DIR]}" && pwd)
artifacts=${3:-$PWD/e2e-artifacts}
mkdir -p "$artifacts"
artifacts=$(cd "$artifacts" && pwd)
convert=/usr/bin/convert
sink=kirav_listen

name=listen
# shellcheck source=tests/e2e/common.sh
source "$(dirname "$0")/common.sh"

need_tools Xvfb xdotool xwd "$convert" pulseaudio pactl paplay
private_home
export PULSE_RUNTIME_PATH="$work/runtime/pulse" PULSE_SERVER="unix:$work/runtime/pulse/native"
mkdir -p "$PULSE_RUNTIME_PATH"
chmod 700 "$PULSE_RUNTIME_PATH"
printf 'autospawn = no\n' >"$work/client.conf"
export PULSE_CLIENTCONFIG="$work/client.conf"

# The private server: -n, none of the system's start-up script; the modules come from the
# command line. A source remapped from the sink's monitor stands for the receiver's audio, as
# an operator sets one up for a receiver program; taken away, it is an input unplugged. Sets
# pulse_pid and input_module. Started again on the same socket, it is the same server to a
# client.
start_sound_server() {
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --system=no \
    --load="module-native-protocol-unix socket=$work/runtime/pulse/native auth-anonymous=1" \
    --load="module-null-sink sink_name=$sink" --log-target=stderr >>"$work/pulse.log" 2>&1 &
  pulse_pid=$!
  pids+=("$pulse_pid")
  need wait_for 100 pactl info
  add_input
  pactl set-default-sink "$sink"
}
add_input() {
  input_module=$(pactl load-module module-remap-source master="$sink.monitor" source_name="$sink.input" \
    source_properties=device.description=Receiver)
  need test -n "$input_module"
  need pactl set-default-source "$sink.input"
}
start_sound_server
echo "listen: private sound server at $PULSE_SERVER"

need "$tests_dir/kirav_cw_synth" "$work/pass.wav" 3 >"$work/pass.txt"
length=$(awk '$1 == "length" { print $2 }' "$work/pass.txt")
mapfile -t frame_starts < <(awk '$1 == "frame" { print $2 }' "$work/pass.txt")
mapfile -t frame_ends < <(awk '$1 == "frame" { print $3 }' "$work/pass.txt")
# The frames as the recording path recovers them from the same audio.
"$bin_dir/kirav-decode" --audio "$work/pass.wav" --text | grep '^QZ7KTRKIRAV' >"$work/recorded.txt"

start_x_server

prog="$work/program"
mkdir -p "$prog"
cp "$bin_dir/kirav" "$prog/"
trace="$work/trace.txt"
start_program env KIRAV_LISTEN_TRACE="$trace" "$prog/kirav"

# File > Listen...
panel=""
if open_window File "Listen..."; then
  panel=$found
  pass "File > Listen... opens the panel"
else
  fail "File > Listen... opens the panel"
  finish
fi

# Start has the focus: Return starts listening to the default input, the receiver's audio.
xdotool windowactivate --sync "$panel" 2>/dev/null || xdotool windowfocus "$panel"
sleep 0.3
xdotool key --window "$panel" Return
listening() { pactl list short source-outputs | grep -q .; }
if wait_for 50 listening; then
  pass "the window listens to the sound server"
else
  fail "the window listens to the sound server"
  xwd -id "$panel" -silent | "$convert" xwd:- "$artifacts/listen-panel.png"
  cat "$work/kirav.log" >&2
  finish
fi

ticks() { awk '{ print $14 + $15 }' "/proc/$kirav_pid/stat"; }
hz=$(getconf CLK_TCK)
cpu0=$(ticks)
t0=$(date +%s.%N)
paplay --device="$sink" "$work/pass.wav" &
play_pid=$!
pids+=("$play_pid")
# The panel mid-pass, spectrum and readings showing.
sleep 20
xwd -id "$panel" -silent | "$convert" xwd:- "$artifacts/listen-panel.png" || fail "picture of the panel"
for ((i = 0; i < ${length%.*} + 30; i++)); do kill -0 "$play_pid" 2>/dev/null || break; sleep 1; done
t1=$(date +%s.%N)
cpu1=$(ticks)
frames_traced() { (($(wc -l <"$trace") >= ${#frame_ends[@]})); }
wait_for 50 frames_traced

# Delay of each record from the end of its frame's keying. On the audio's timeline: the audio
# that had arrived when the record was shown, against where the frame's keying ends in it (the
# decoder's start of the frame plus the frame's keyed length). On the clock: from the end in
# the file as played from t0, which adds the sound server's own delay.
figures="$artifacts/listen-figures.txt"
: >"$figures"
mapfile -t traced < <(cat "$trace" 2>/dev/null)
for i in "${!frame_ends[@]}"; do
  [[ -n "${traced[$i]:-}" ]] || continue
  read -r shown arrived start _ <<<"${traced[$i]}"
  awk -v n=$((i + 1)) -v shown="$shown" -v arrived="$arrived" -v start="$start" -v t0="$t0" \
    -v keyed_start="${frame_starts[$i]}" -v keyed_end="${frame_ends[$i]}" 'BEGIN {
      printf "frame %d: record shown %.2f s after its last keyed character on the audio timeline (%.2f s on the clock from paplay start)\n",
        n, arrived - (start + keyed_end - keyed_start), shown - (t0 + keyed_end) }' | tee -a "$figures"
done
awk -v c0="$cpu0" -v c1="$cpu1" -v hz="$hz" -v t0="$t0" -v t1="$t1" \
  'BEGIN { printf "CPU while listening: %.1f %% of one core over %.0f s\n", 100 * (c1 - c0) / hz / (t1 - t0), t1 - t0 }' |
  tee -a "$figures"

# The text box holds the frames (its decode log, written at most a quarter second on).
log_frames() { grep -ah '^QZ7KTRKIRAV' "$prog"/kirav_*.txt 2>/dev/null | tr -d '\r'; }
log_has_frames() { (($(log_frames | wc -l) >= ${#frame_ends[@]})); }
wait_for 30 log_has_frames
if diff <(log_frames) "$work/recorded.txt" >"$work/frames.diff" && [[ -s "$work/recorded.txt" ]]; then
  pass "the frames heard live equal the recording's ($(wc -l <"$work/recorded.txt") frames)"
else
  fail "the frames heard live equal the recording's"
  cat "$work/frames.diff" >&2
fi
if diff <(cut -d' ' -f4- "$trace") <(awk '$1 == "frame" { print substr($0, index($0, "QZ7")) }' "$work/pass.txt") >/dev/null; then
  pass "the frames keyed are the frames shown"
else
  fail "the frames keyed are the frames shown: $(cat "$trace")"
fi

# The input taken away mid-pass: listening ends, the program and the text stay.
before=$(log_frames)
paplay --device="$sink" "$work/pass.wav" &
play_pid=$!
pids+=("$play_pid")
sleep 5
pactl unload-module "$input_module"
ended() { ! listening; }
if wait_for 50 ended && kill -0 "$kirav_pid" 2>/dev/null; then
  pass "an input taken away ends listening and the program goes on"
else
  fail "an input taken away ends listening and the program goes on"
fi
sleep 1
# What was heard before is decided and may be added; nothing already there goes.
after=$(log_frames)
if [[ "${after:0:${#before}}" == "$before" ]]; then
  pass "the text so far stays"
else
  fail "the text so far stays: $after"
fi
xwd -id "$panel" -silent | "$convert" xwd:- "$artifacts/listen-panel-unplugged.png" || true

# The panel's message, copied as the operator copies it: Start has the focus once listening
# ends; Tab goes on to the message (Stop is greyed out), Shift+Tab back.
clipboard_marker="(nothing copied yet)"
copy_status() {
  printf '%s' "$clipboard_marker" | xclip -quiet -selection clipboard -i >/dev/null 2>&1 &
  pids+=("$!")
  wait_for 20 eval '[[ "$(xclip -o -selection clipboard 2>/dev/null)" == "$clipboard_marker" ]]'
  xdotool key --window "$panel" --delay 100 Tab ctrl+a ctrl+c shift+Tab
  sleep 0.3
  xclip -o -selection clipboard 2>/dev/null
}
start_listening() {
  xdotool windowactivate --sync "$panel" 2>/dev/null || xdotool windowfocus "$panel"
  sleep 0.3
  xdotool key --window "$panel" Return
  wait_for 50 listening
}
trace_lines() { wc -l <"$trace"; }

# The sound server goes away mid-pass: listening ends saying why, the program stays.
kill "$play_pid" 2>/dev/null
add_input
need start_listening
# Cut off with the server, it complains; that is not the program's.
paplay --device="$sink" "$work/pass.wav" 2>/dev/null &
pids+=("$!")
sleep 3
kill "$pulse_pid"
server_ended() { [[ "$(awk '{ print $3 }' "/proc/$pulse_pid/stat" 2>/dev/null)" == @(|Z) ]]; }
need wait_for 50 server_ended
status_says_gone() { [[ "$(copy_status)" == *"the sound server went away"* ]]; }
if wait_for 20 status_says_gone && kill -0 "$kirav_pid" 2>/dev/null; then
  pass "the sound server going away ends listening, and the panel says so"
else
  fail "the sound server going away ends listening, and the panel says so: $(copy_status)"
fi
xwd -id "$panel" -silent | "$convert" xwd:- "$artifacts/listen-panel-server-gone.png" || true

# Start pressed while the server is still away finds no input and stays open to look again.
xdotool windowactivate --sync "$panel" 2>/dev/null || xdotool windowfocus "$panel"
sleep 0.3
xdotool key --window "$panel" Return
status_says_none() { [[ "$(copy_status)" == *"no sound input is found; Start looks again."* ]]; }
if wait_for 20 status_says_none; then
  pass "Start while the sound server is away says no input is found"
else
  fail "Start while the sound server is away says no input is found: $(copy_status)"
fi

# The server back on the same socket: Start listens again, and frames arrive.
start_sound_server
traced_before=$(trace_lines)
if start_listening; then
  pass "Start listens again once the sound server is back"
else
  fail "Start listens again once the sound server is back: $(copy_status)"
  finish
fi
paplay --device="$sink" "$work/pass.wav" &
play_pid=$!
pids+=("$play_pid")
frame_again() { (($(trace_lines) > traced_before)); }
wait_for $((${frame_ends[0]%.*} * 10 + 150)) frame_again
first_frame=$(awk '$1 == "frame" { print substr($0, index($0, "QZ7")); exit }' "$work/pass.txt")
if [[ "$(sed -n "$((traced_before + 1))p" "$trace" | cut -d' ' -f4-)" == "$first_frame" ]]; then
  pass "frames arrive again after the sound server came back"
else
  fail "frames arrive again after the sound server came back: $(tail -n 2 "$trace")"
fi
kill "$play_pid" 2>/dev/null

# Two signals: a station keying chatter at 700 Hz, and 10 dB under it the beacon at 1300 Hz,
# its call sign first and then a frame. On its own the decoder takes the stronger; the operator
# clicks the beacon in the waterfall as its call sign comes up.
calls="CQ CQ DE QB8XR QB8XR K CQ CQ DE QB8XR QB8XR K CQ CQ DE QB8XR QB8XR K"
need "$tests_dir/kirav_cw_synth" --out "$work/station.wav" --frames "" --chatter "$calls $calls" \
  --tone 700 --wpm 22 --snr 20 --rate 44100 --seed 5 >/dev/null
need "$tests_dir/kirav_cw_synth" --out "$work/beacon.wav" --frames "8" --chatter "VVV VVV VVV DE QB8XR" \
  --tone 1300 --wpm 30 --no-noise --rate 44100 --lead 8 --seed 6 >"$work/beacon.txt"
need sox -V1 -m -v 1 "$work/station.wav" -v 0.32 "$work/beacon.wav" "$work/two.wav" trim 0 \
  "$(awk '$1 == "length" { print $2 }' "$work/beacon.txt")"
beacon_frame=$(awk '$1 == "frame" { print substr($0, index($0, "QZ7")); exit }' "$work/beacon.txt")
# After a few seconds of silence the waterfall is its floor colour all over: where it stands in
# the panel.
sleep 5
xwd -id "$panel" -silent | "$convert" xwd:- "$work/empty.png"
read -r strip_w strip_h strip_x strip_y < <("$convert" "$work/empty.png" -fill black +opaque "rgb(0,0,102)" \
  -fill white -opaque "rgb(0,0,102)" -trim -format '%w %h %X %Y\n' info: | tr -d '+')
traced_before=$(trace_lines)
paplay --device="$sink" "$work/two.wav" &
play_pid=$!
pids+=("$play_pid")
sleep 11
click_x=$((strip_x + strip_w * 1300 / 3200))
xdotool mousemove --window "$panel" "$click_x" $((strip_y + strip_h / 2)) click 1
sleep 0.5
status=$(copy_status)
if [[ "$status" == *"Trying the signal at 1"[23]* ]]; then
  pass "a click on the beacon in the waterfall has the decoder try it ($strip_w x $strip_h at $strip_x,$strip_y)"
else
  fail "a click on the beacon in the waterfall has the decoder try it: $status"
fi
xwd -id "$panel" -silent | "$convert" xwd:- "$artifacts/listen-panel-two-signals.png" || true
wait_for 600 frame_again
if [[ "$(sed -n "$((traced_before + 1))p" "$trace" | cut -d' ' -f4-)" == "$beacon_frame" ]]; then
  pass "the frame comes from the signal clicked"
else
  fail "the frame comes from the signal clicked: $(tail -n 1 "$trace"), keyed $beacon_frame"
fi
kill "$play_pid" 2>/dev/null
# The sound input the program uses says nothing to stderr while the server is away.
if ! grep -q 'pa_stream_peek' "$work/kirav.log"; then
  pass "no complaints from the sound input on stderr"
else
  fail "no complaints from the sound input on stderr: $(grep -c 'pa_stream_peek' "$work/kirav.log") lines"
fi
finish
