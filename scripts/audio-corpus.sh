#!/usr/bin/env bash
# Makes beacon passes as audio, with what was keyed and what multimon-ng's Morse decoder made
# of them, to measure the audio decoder on passes keyed and received in every way the beacon
# and real passes allow. The audio stays in the folder given (use a temporary one, never the
# repo).
#
# Usage: scripts/audio-corpus.sh SYNTH DIR
#   SYNTH is the kirav_cw_synth program. Environment:
#   KIRAV_CORPUS_SEED=N     (default 0) another corpus of the same kind: other digits, timing,
#                           tones, rates and noise. Seed 7 is held out: measure on it, never
#                           tune on it (docs/performance.md).
#   KIRAV_CORPUS_CASES      the cases to make (default all, below)
#   KIRAV_CORPUS_LEVELS     signal-to-noise ratios, dB of key-down tone over noise in 500 Hz
#                           (default "12 6 3 0 -3")
#   KIRAV_CORPUS_SPEEDS     words per minute (default "15 20 25 30")
#   KIRAV_CORPUS_FRAMES     frames per pass (default 3)
#   KIRAV_OTHER_BEACONS     a folder of real recordings of other satellites' CW beacons (WAV,
#                           FLAC or OGG), for the cases "other-satellite" and "beside-recording";
#                           skipped when unset. One such recording: Goliat_Morse_8k.wav, in the
#                           examples of github.com/satnogs/gr-satnogs at commit e9c6f36 (51 s,
#                           8 kHz; its beacon at about 1200 Hz, much stronger than its noise)
#
# Cases with frames (each at every level and speed; tones 450 to 1500 Hz, sample rates 8 to
# 48 kHz and one pass in five through the Vorbis codec, varied per pass):
#   standard   our keyer, the satellite's groups, chatter lines between frames
#   spacing    our keyer, blanks at any subset of field boundaries (none included), letter gaps
#              of 3 to 5 dots, word gaps of 5 to 14, weight, dash length and jitter varied
#   unixcw     unixcw's `cw` (10-dot word gaps), the satellite's groups
#   morse      `morseALSA`, every field apart (status and each reset counter on its own)
#   chatter    "DE QZ7KTR" keyed right before each frame's header, chatter after it
#   pause      the call sign on a line, then a pause of 3 to 10 s, then the frame
#   neighbour  another station keying chatter 150 to 400 Hz away, 6 dB weaker
#   drift      tone drifting 1 to 5 Hz/s
#   steps      tone steps of 50 to 300 Hz (a retuned receiver, up and down in turn) on a drift
#              of 0.8 Hz/s
#   spin10     spin fading, 10 dB nulls every 11 s
#   spin20     spin fading, 20 dB nulls every 4 to 11 s
#   rayleigh   Rayleigh fading, 0.5 Hz Doppler spread
#   carrier-near   a steady carrier 50 to 300 Hz away, as strong or 10 dB stronger
#   station-near   another station keying text all pass long 100 to 500 Hz away, as strong
#   two-beacons    a second beacon of ours 200 to 700 Hz away, as strong, starting 7 to 27 s
#                  later, its times between the first's (both beacons' frames count)
#   beside-recording   the beacon laid over a real recording of another satellite's CW beacon
#                  (from KIRAV_OTHER_BEACONS, looped to the pass's length), 300 to 700 Hz from
#                  the recording's strongest tone, the level taken over the recording's own
#                  noise in the beacon's 500 Hz; skipped when KIRAV_OTHER_BEACONS is unset
#   iq-doppler     an IQ recording (stereo WAV, float or 16-bit, 48 or 57.6 kHz) made at a fixed
#                  frequency: the beacon anywhere within 6 kHz of its centre, moving with the
#                  Doppler shift of a pass at 145.9 or 435 MHz, 400 to 600 km up, overhead or
#                  low (highest elevation 10 to 30 degrees), nearest at any time of the pass
# Cases without frames (each must give no frame): noise-hour (an hour of noise), chatter-only,
# carrier, other-beacon (another satellite's hex telemetry keyed by our keyer: a call sign of
# its own, then groups of digits much like ours), other-satellite (real recordings).
#
# Per pass: NAME.wav or NAME.ogg (the audio; NAME.iq.wav an IQ recording), NAME.keyed (the frames, one a line, with their
# blanks), NAME.spans (per frame, where its keying starts and ends, seconds), NAME.nulls (per frame, '*' under each character keyed 10 dB or more down in a
# fade), NAME.multimon (multimon-ng's text of the same audio); DIR/passes.txt lists the
# passes: name, case, level, speed, keyer and settings.
set -euo pipefail
synth=${1:?usage: $0 SYNTH DIR}
dir=${2:?usage: $0 SYNTH DIR}
[[ -x $synth ]] || { echo "$0: $synth is not a program" >&2; exit 1; }
corpus_seed=${KIRAV_CORPUS_SEED:-0}
[[ $corpus_seed =~ ^[0-9]+$ ]] || { echo "$0: KIRAV_CORPUS_SEED must be a whole number" >&2; exit 1; }
all_cases="standard spacing unixcw morse chatter pause neighbour drift steps spin10 spin20 rayleigh
  carrier-near station-near two-beacons beside-recording iq-doppler noise-hour chatter-only carrier other-beacon other-satellite"
# Every case, over as many lines as the list takes (read alone stops at the first line).
read -r -a cases <<<"$(tr '\n' ' ' <<<"${KIRAV_CORPUS_CASES:-$all_cases}")"
read -r -a levels <<<"${KIRAV_CORPUS_LEVELS:-12 6 3 0 -3}"
read -r -a speeds <<<"${KIRAV_CORPUS_SPEEDS:-15 20 25 30}"
frames_per_pass=${KIRAV_CORPUS_FRAMES:-3}
for tool in sox multimon-ng cw morseALSA; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing (scripts/deps.sh test)" >&2; exit 1; }
done
mkdir -p "$dir"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
manifest="$dir/passes.txt"
echo "# name case level wpm keyer settings" >"$manifest"

# unixcw's and morse's keyers play to ALSA's default device: here a file, through a plug that
# fixes the format, and no sound card (the null device takes the samples as fast as they come).
keyer_rate=44100
cat >"$work/.asoundrc" <<EOF
pcm.!default {
  type plug
  slave { pcm "keyed_to_file"; format S16_LE; rate $keyer_rate; channels 1 }
}
pcm.keyed_to_file {
  type file
  slave.pcm "null"
  file "$work/keyed.raw"
  format "raw"
}
EOF

# Draws from awk's generator seeded by the pass: pick SEED EXPR evaluates EXPR with r() a
# uniform number in [0, 1) and ri(a, b) a whole number from a to b.
pick() {
  awk -v seed="$1" "BEGIN { srand(seed); $2 }
    function r() { return rand() }
    function ri(a, b) { return a + int(rand() * (b - a + 1)) }"
}

# multimon-ng reads 22050 Hz 16-bit samples; normalised below full scale so nothing clips.
# Given a band (LOW-HIGH in Hz), the audio first goes through it, as an operator's CW filter
# would pass it: multimon-ng has no filter of its own and hears nothing in the whole band's
# noise.
multimon() {
  local band=()
  [[ -n ${3:-} ]] && band=(sinc "$3")
  sox -V1 "$1" -t raw -r 22050 -e signed -b 16 -c 1 - remix - "${band[@]}" norm -3 2>/dev/null |
    multimon-ng -q -a MORSE_CW -t raw - >"$2" 2>/dev/null || true
}

# Keys the text file's lines with unixcw's cw or morseALSA, each line on its own with a pause
# of GAP seconds after it, to a clean WAV; prints "START END LINE" per line (seconds).
key_lines() {
  local keyer=$1 text=$2 wpm=$3 tone=$4 gap=$5 out=$6 parts=() i=0 at=2 length
  while IFS= read -r line; do
    rm -f "$work/keyed.raw"
    if [[ $keyer == unixcw ]]; then
      printf '%s\n' "$line" | HOME=$work cw -s alsa -w "$wpm" -t "$tone" -e -m >/dev/null 2>&1
    else
      # morseALSA closes its output before the last few hundred milliseconds are written: the
      # frame's last character would lose its last elements. A character it does not know
      # (keyed as a word space) puts the loss in silence.
      printf '%s ~\n' "$line" | HOME=$work morseALSA -w "$wpm" -f "$tone" -e >/dev/null 2>&1
    fi
    sox -V1 -t raw -r "$keyer_rate" -e signed -b 16 -c 1 "$work/keyed.raw" "$work/line$i.wav"
    length=$(soxi -D "$work/line$i.wav")
    awk -v a="$at" -v l="$length" -v t="$line" 'BEGIN { printf "%.3f %.3f %s\n", a, a + l, t }'
    at=$(awk -v a="$at" -v l="$length" -v g="$gap" 'BEGIN { print a + l + g }')
    sox -V1 "$work/line$i.wav" "$work/part$i.wav" pad 0 "$gap"
    parts+=("$work/part$i.wav")
    i=$((i + 1))
  done <"$text"
  # Two seconds of silence before the first line, as the synthesizer's passes have.
  sox -V1 "${parts[@]}" "$out" pad 2 2
}

# The frames from the synthesizer's "frame START END TEXT" lines; the nulls from "nulls".
keyed_of() { awk '$1 == "frame" { $1 = $2 = $3 = ""; sub(/^ +/, ""); print }' "$1"; }
spans_of() { awk '$1 == "frame" { print $2, $3 }' "$1"; }
nulls_of() { awk '$1 == "nulls" { print $2 }' "$1"; }

rates=(8000 11025 12000 16000 22050 44100 48000)

# Each pass's own seed, from its name and the corpus seed: the same pass whichever cases are
# made.
pass_seed() { echo $(( 100000 * corpus_seed + $(printf '%s' "$1" | cksum | cut -d' ' -f1) % 99991 )); }

# The real recordings of other satellites' beacons, one a line.
other_recordings() {
  [[ -n ${KIRAV_OTHER_BEACONS:-} && -d ${KIRAV_OTHER_BEACONS:-} ]] || return 0
  find "$KIRAV_OTHER_BEACONS" -maxdepth 1 -type f \( -name '*.wav' -o -name '*.flac' -o -name '*.ogg' \) | sort
}

# The strongest tone of a recording above 200 Hz (Hz, whole), its channels mixed.
strongest_tone() {
  sox -V1 "$1" -n remix - stat -freq 2>&1 |
    awk 'NF == 2 && $1 + 0 > 200 && $2 + 0 > best { best = $2 + 0; hz = $1 } END { printf "%d", hz }'
}

positive_pass() {
  local case=$1 snr=$2 wpm=$3
  local name seed
  name=$(printf '%s-%+03ddB-%02dwpm' "$case" "$snr" "$wpm")
  seed=$(pass_seed "$name")
  local rate=${rates[$(( seed % ${#rates[@]} ))]}
  local codec=wav
  (( seed / 7 % 5 == 4 )) && codec=ogg
  local tone modes time
  tone=$(pick "$seed" 'print ri(45, 150) * 10')
  modes=$(pick "$seed" "for (i = 0; i < $frames_per_pass; ++i) printf \"%s \", substr(\"248\", ri(1, 3), 1)")
  time=$(pick "$seed" 'printf "%08X:%d", ri(16777216, 2147483647), ri(30, 300)')
  local recording="" other_hz=0
  if [[ $case == beside-recording ]]; then
    # At the recording's own rate, as a WAV, the beacon clear of the other's tone.
    local recordings=()
    mapfile -t recordings < <(other_recordings)
    recording=${recordings[$(( seed % ${#recordings[@]} ))]}
    rate=$(soxi -r "$recording")
    codec=wav
    other_hz=$(strongest_tone "$recording")
    local away
    away=$(pick "$seed" 'print (r() < 0.5 ? -1 : 1) * ri(300, 700)')
    tone=$(( other_hz + away ))
    (( tone < 400 || tone > 2600 )) && tone=$(( other_hz - away ))
  fi
  local common=(--seed "$seed" --frames "$modes" --time "$time" --wpm "$wpm" --tone "$tone" --rate "$rate"
    --snr "$snr" --phase random)
  local args=() settings="" keyer=ours
  case $case in
    standard) ;;
    spacing)
      read -r -a args <<<"$(pick "$seed" 'printf "--blanks random --letter-gap %.2f --word-gap %.2f --weight %.2f --dash %.2f --jitter %.2f",
        3 + 2 * r(), 5 + 9 * r(), -0.2 + 0.5 * r(), 2.8 + 0.6 * r(), 0.03 + 0.1 * r()')" ;;
    chatter) args=(--before "DE QZ7KTR" --chatter "VVV DE QZ7KTR") ;;
    pause)
      args=(--chatter "DE QZ7KTR" --pause "$(pick "$seed" 'printf "%.1f", 3 + 7 * r()')") ;;
    neighbour) ;;
    drift)
      # Starting where a drift over the whole pass keeps the tone between 400 and 2600 Hz.
      local rate_hz
      rate_hz=$(pick "$seed" 'printf "%.2f", (r() < 0.5 ? -1 : 1) * (1 + 4 * r())')
      tone=$(awk -v d="$rate_hz" 'BEGIN { print (d > 0 ? 500 : 2500) }')
      args=(--drift "$rate_hz" --tone "$tone") ;;
    steps)
      read -r -a args <<<"$(pick "$seed" 'printf "--drift %.1f", (r() < 0.5 ? -0.8 : 0.8);
        t = 10 + 30 * r(); s = (r() < 0.5 ? -1 : 1);
        for (i = 0; i < 6; ++i) { printf " --step %.1f:%d", t, s * ri(50, 300); s = -s; t += 20 + 40 * r() }')"
      tone=1300; args+=(--tone "$tone") ;;
    spin10) args=(--spin "10:11:$(pick "$seed" 'printf "%.1f", 2 + 11 * r()')" --nulls) ;;
    spin20) args=(--spin "$(pick "$seed" 'printf "20:%.1f:%.1f", 4 + 7 * r(), 2 + 4 * r()')" --nulls) ;;
    rayleigh) args=(--rayleigh 0.5 --nulls) ;;
    beside-recording) args=(--no-noise) ;;
    unixcw) keyer=unixcw ;;
    morse) keyer=morse; args=(--blanks every) ;;
    iq-doppler)
      rate=$(pick "$seed" 'print (r() < 0.5 ? 48000 : 57600)')
      tone=$(pick "$((seed + 1))" 'print ri(-6000, 6000)')
      # The pass lasts 2 to 3 minutes: nearest anywhere from its start to its end.
      read -r -a args <<<"$(pick "$((seed + 2))" 'printf "--iq --doppler %s:%d:%d:%.0f",
        (r() < 0.5 ? "145.9" : "435"), ri(400, 600), (r() < 0.5 ? ri(70, 90) : ri(10, 30)), 180 * r()')"
      common+=(--rate "$rate" --tone "$tone")
      codec=wav ;;
  esac
  local audio="$dir/$name.wav"
  if [[ $keyer == ours ]]; then
    "$synth" "${common[@]}" "${args[@]}" --out "$work/pass.wav" >"$work/synth.txt"
    if [[ $case == neighbour ]]; then
      # Another station's chatter beside the beacon: 6 dB weaker, another speed.
      local offset
      offset=$(pick "$seed" 'print (r() < 0.5 ? -1 : 1) * ri(150, 400)')
      "$synth" --seed $((seed + 1)) --frames "" --chatter "CQ CQ DE QB8XR QB8XR K" --no-noise --lead 0.5 \
        --wpm $((wpm * 3 / 4 + 5)) --tone $((tone + offset)) --rate "$rate" --out "$work/other.wav" >/dev/null
      sox -V1 -m -v 1 "$work/pass.wav" -v 0.5 "$work/other.wav" "$work/mixed.wav"
      mv "$work/mixed.wav" "$work/pass.wav"
      settings="neighbour $offset Hz"
    fi
    # Other signals beside the beacon, each on a side that keeps it above 350 Hz. Mixed at half
    # scale so that a stronger one does not clip.
    local offset length level
    length=$(awk '$1 == "length" { print $2 }' "$work/synth.txt")
    case $case in
      carrier-near)
        offset=$(pick "$seed" 'print (r() < 0.5 ? -1 : 1) * ri(50, 300)')
        level=$(pick "$((seed + 2))" 'print (r() < 0.5 ? 0 : 10)')
        (( tone + offset < 350 )) && offset=$(( -offset ))
        "$synth" --seed $((seed + 1)) --frames "" --chatter T --no-noise --lead 0 --tail 0 --wpm 20 \
          --dash "$(awk -v l="$length" 'BEGIN { printf "%d", l / 0.06 + 1 }')" \
          --tone $((tone + offset)) --rate "$rate" --out "$work/other.wav" >/dev/null
        sox -V1 -m -v 0.5 "$work/pass.wav" -v "$(awk -v d="$level" 'BEGIN { print 0.5 * 10 ^ (d / 20) }')" \
          "$work/other.wav" "$work/mixed.wav" trim 0 "$length"
        mv "$work/mixed.wav" "$work/pass.wav"
        settings="carrier $offset Hz, ${level} dB over the beacon" ;;
      station-near)
        offset=$(pick "$seed" 'print (r() < 0.5 ? -1 : 1) * ri(100, 500)')
        (( tone + offset < 350 )) && offset=$(( -offset ))
        local calls="" i
        for (( i = 0; i < 30; ++i )); do calls+="CQ CQ DE QB8XR QB8XR K "; done
        "$synth" --seed $((seed + 1)) --frames "" --chatter "$calls" --no-noise --lead 0.5 \
          --wpm $((wpm * 3 / 4 + 5)) --tone $((tone + offset)) --rate "$rate" --out "$work/other.wav" >/dev/null
        sox -V1 -m -v 0.5 "$work/pass.wav" -v 0.5 "$work/other.wav" "$work/mixed.wav" trim 0 "$length"
        mv "$work/mixed.wav" "$work/pass.wav"
        settings="station $offset Hz" ;;
      two-beacons)
        offset=$(pick "$seed" 'print (r() < 0.5 ? -1 : 1) * ri(200, 700)')
        (( tone + offset < 350 || tone + offset > 2600 )) && offset=$(( -offset ))
        local modes2 time2 lead2
        modes2=$(pick "$((seed + 1))" "for (i = 0; i < $frames_per_pass; ++i) printf \"%s \", substr(\"248\", ri(1, 3), 1)")
        # The same clock: its frames' times fall between the first beacon's.
        time2=$(printf '%08X:%d' $(( 16#${time%%:*} + ${time##*:} / 2 )) "${time##*:}")
        lead2=$(pick "$((seed + 1))" 'printf "%.1f", 7 + 20 * r()')
        "$synth" --seed $((seed + 1)) --frames "$modes2" --time "$time2" --wpm "$wpm" --phase random \
          --tone $((tone + offset)) --rate "$rate" --no-noise --lead "$lead2" --out "$work/second.wav" \
          >"$work/second.txt"
        # Both beacons' frames are keyed in the pass: the second's after the first's.
        grep '^frame' "$work/second.txt" >>"$work/synth.txt"
        sox -V1 -m -v 1 "$work/pass.wav" -v 1 "$work/second.wav" "$work/mixed.wav"
        mv "$work/mixed.wav" "$work/pass.wav"
        settings="second beacon $offset Hz, $lead2 s later" ;;
      beside-recording)
        # The recording looped as long as the pass; the beacon (keyed without noise, so its
        # peak is its key-down amplitude) at the level asked over the recording's own noise in
        # the beacon's 500 Hz: a key-down power of A^2/2 over the noise's mean square.
        local repeats noise peak gain
        repeats=$(awk -v l="$length" -v r="$(soxi -D "$recording")" 'BEGIN { printf "%d", l / r }')
        sox -V1 "$recording" -e floating-point "$work/loop.wav" remix - repeat "$repeats" trim 0 "$length"
        noise=$(sox -V1 "$work/loop.wav" -n sinc "$((tone - 250))-$((tone + 250))" stat 2>&1 |
          awk '/^RMS +amplitude/ { print $3 }')
        peak=$(sox -V1 "$work/pass.wav" -n stat 2>&1 | awk '/^Maximum amplitude/ { print $3 }')
        gain=$(awk -v n="$noise" -v p="$peak" -v s="$snr" 'BEGIN { print n * sqrt(2 * 10 ^ (s / 10)) / p }')
        sox -V1 -m -v 1 "$work/loop.wav" -v "$gain" "$work/pass.wav" "$work/mixed.wav"
        mv "$work/mixed.wav" "$work/pass.wav"
        settings="over $(basename "$recording") (its strongest tone $other_hz Hz)" ;;
    esac
  else
    "$synth" "${common[@]}" "${args[@]}" --text-only "$work/text.txt" >"$work/synth.txt"
    key_lines "$keyer" "$work/text.txt" "$wpm" "$tone" 0.8 "$work/clean.wav" >"$work/lines.txt"
    # Where each frame's line was keyed, in place of the synthesizer's zeros.
    awk 'NR == FNR { if ($1 == "frame") { $1 = $2 = $3 = ""; sub(/^ +/, ""); frames[$0] = 1 } next }
      { start = $1; end = $2; $1 = $2 = ""; sub(/^ +/, "") }
      ($0 in frames) { print "frame", start, end, $0 }' "$work/synth.txt" "$work/lines.txt" >"$work/framed.txt"
    mv "$work/framed.txt" "$work/synth.txt"
    sox -V1 "$work/clean.wav" -r "$rate" "$work/clean-rate.wav"
    "$synth" --noise-onto "$work/clean-rate.wav" --snr "$snr" --seed "$seed" --out "$work/pass.wav" >/dev/null
  fi
  keyed_of "$work/synth.txt" >"$dir/$name.keyed"
  spans_of "$work/synth.txt" >"$dir/$name.spans"
  nulls_of "$work/synth.txt" >"$dir/$name.nulls"
  [[ -s "$dir/$name.nulls" ]] || rm -f "$dir/$name.nulls"
  if [[ $case == iq-doppler ]]; then
    # Half of them 16-bit, as ground-station networks keep IQ; scaled so the whole band's noise
    # does not clip. multimon-ng reads audio only.
    audio="$dir/$name.iq.wav"
    if (( seed % 2 )); then
      sox -V1 "$work/pass.wav" -e signed -b 16 "$audio" norm -6
      settings="16-bit"
    else
      sox -V1 "$work/pass.wav" -e floating-point -b 32 "$audio" norm -6
      settings="float"
    fi
    : >"$dir/$name.multimon"
    settings="$settings, $tone Hz off centre, $rate Hz, ${args[*]}"
    echo "$name $case $snr $wpm $keyer $settings" >>"$manifest"
    echo "$name: $settings"
    return
  fi
  if [[ $codec == ogg ]]; then
    audio="$dir/$name.ogg"
    sox -V1 "$work/pass.wav" -C 3 "$audio" norm -3
  else
    mv "$work/pass.wav" "$audio"
  fi
  # The tone's band: 500 Hz, or as far as drift and steps take it.
  local band="$((tone - 250))-$((tone + 250))"
  [[ $case == drift || $case == steps ]] && band="300-2700"
  multimon "$audio" "$dir/$name.multimon" "$band"
  settings="${settings:+$settings, }$tone Hz, $rate Hz, $codec ${args[*]}"
  echo "$name $case $snr $wpm $keyer $settings" >>"$manifest"
  echo "$name: $settings"
}

negative_pass() {
  local case=$1 name=$2 snr=$3 wpm=$4 seed
  seed=$(pass_seed "$name")
  shift 4
  "$synth" --seed "$seed" --frames "" --snr "$snr" --wpm "$wpm" "$@" --out "$dir/$name.wav" >/dev/null
  : >"$dir/$name.keyed"
  multimon "$dir/$name.wav" "$dir/$name.multimon" 450-1150
  echo "$name $case $snr $wpm ours $*" >>"$manifest"
  echo "$name: $*"
}

for case in "${cases[@]}"; do
  case $case in
    noise-hour)
      # An hour of noise at 8 kHz, nothing keyed.
      negative_pass "$case" noise-hour 0 20 --chatter "" --lead 1800 --tail 1800 ;;
    chatter-only)
      for snr in 12 0; do
        for wpm in 15 30; do
          negative_pass "$case" "$(printf 'chatter-only%+03ddB-%02dwpm' "$snr" "$wpm")" "$snr" "$wpm" \
            --chatter "VVV VVV DE QZ7KTR QZ7KTR QZ7KTR CQ DE QZ7KTR K" --tone 700 --pause 4
        done
      done ;;
    carrier)
      # A tone keyed down for three minutes, strong and weak.
      for snr in 30 6; do
        negative_pass "$case" "$(printf 'carrier%+03ddB' "$snr")" "$snr" 20 --chatter T --dash 3000 --tone 900
      done ;;
    other-beacon)
      for snr in 12 0; do
        for wpm in 18 28; do
          name=$(printf 'other-beacon%+03ddB-%02dwpm' "$snr" "$wpm")
          text=$(pick "$(pass_seed "$name")" 'for (f = 0; f < 4; ++f) {
              printf "QB8XR QB8XR 0%d", ri(1, 9);
              for (g = 0; g < 8; ++g) { printf " "; for (k = 0; k < 4; ++k) printf "%s", substr("0123456789ABCDEF", ri(1, 16), 1) }
              printf " K "
            }')
          negative_pass "$case" "$name" "$snr" "$wpm" --chatter "$text" --tone 800
        done
      done ;;
    beside-recording)
      if [[ -z $(other_recordings) ]]; then
        echo "beside-recording: skipped (KIRAV_OTHER_BEACONS names no folder of recordings)"
        continue
      fi
      for snr in "${levels[@]}"; do
        for wpm in "${speeds[@]}"; do
          positive_pass "$case" "$snr" "$wpm"
        done
      done ;;
    other-satellite)
      mapfile -t recordings < <(other_recordings)
      if ((${#recordings[@]} == 0)); then
        echo "other-satellite: skipped (KIRAV_OTHER_BEACONS names no folder of recordings)"
        continue
      fi
      for file in "${recordings[@]}"; do
        name="other-satellite-$(basename "${file%.*}")"
        sox -V1 "$file" -e floating-point "$dir/$name.wav" remix -
        : >"$dir/$name.keyed"
        multimon "$dir/$name.wav" "$dir/$name.multimon"
        echo "$name $case - - recording $(basename "$file")" >>"$manifest"
        echo "$name: $(basename "$file")"
      done ;;
    *)
      for snr in "${levels[@]}"; do
        for wpm in "${speeds[@]}"; do
          positive_pass "$case" "$snr" "$wpm"
        done
      done ;;
  esac
done
