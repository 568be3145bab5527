#!/usr/bin/env bash
# Synthesizes beacon passes as audio, with what was keyed and what multimon-ng's Morse decoder
# made of them. The audio stays in the folder given (use a temporary one, never the repo).
# Usage: scripts/audio-corpus.sh DIR [SNR...]
#   KIRAV_CORPUS_SEED=N (default 0) makes another corpus of the same kind: other digits and
#   other noise, each as repeatable as the default one.
#   For each signal-to-noise ratio (dB of key-down tone over noise in a 500 Hz receiver
#   bandwidth; default +18 +12 +9 +6 +3 0) four passes of six frames each: 14, 18, 22 and
#   25 WPM, the second and fourth with slow fading (10 dB deep, 25 s period), tones from 550
#   to 1100 Hz, chatter before and between the frames.
# Per pass: NAME.wav (8 kHz float), NAME.keyed (the frames, one a line, with their blanks),
# NAME.multimon (multimon-ng's text of the same audio).
set -euo pipefail
dir=${1:?usage: $0 DIR [SNR...]}
shift
snrs=("$@")
[[ ${#snrs[@]} -gt 0 ]] || snrs=(18 12 9 6 3 0)
corpus_seed=${KIRAV_CORPUS_SEED:-0}
[[ $corpus_seed =~ ^[0-9]+$ ]] || { echo "$0: KIRAV_CORPUS_SEED must be a whole number" >&2; exit 1; }
for tool in ebook2cw sox multimon-ng; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing (scripts/deps.sh test)" >&2; exit 1; }
done
mkdir -p "$dir"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

speeds=(14 18 22 25)
fades=(0 1 0 1)
tones=(550 700 880 1100)

for snr in "${snrs[@]}"; do
  for pass in 0 1 2 3; do
    name=$(printf 'snr%+03d-pass%d' "$snr" "$pass")
    [[ ${fades[$pass]} == 1 ]] && name+=-fading
    seed=$(( (snr + 20) * 10 + pass + 1000 * corpus_seed ))
    # Six frames, modes 2 2 4 8 2 4, random digits; chatter between them.
    awk -v seed="$seed" 'BEGIN {
      srand(seed); hex = "0123456789ABCDEF"; split("2 2 4 8 2 4", modes, " ");
      for (f = 1; f <= 6; ++f) {
        m = modes[f]; n = (m == 2) ? 6 : (m == 4) ? 4 : 1;
        line = "QZ7KTRKIRAV 0" m;
        split("8 2 10", g, " ");
        for (i = 1; i <= 3; ++i) { line = line " "; for (k = 0; k < g[i]; ++k) line = line substr(hex, int(rand() * 16) + 1, 1) }
        for (i = 0; i < n; ++i) { line = line " "; for (k = 0; k < 4; ++k) line = line substr(hex, int(rand() * 16) + 1, 1) }
        print line
      }
    }' >"$dir/$name.keyed"
    { echo "VVV DE QB8XR"; while read -r frame; do echo "$frame"; echo "VVV"; done <"$dir/$name.keyed"; } \
      >"$work/text.txt"
    tone=${tones[$pass]}
    ebook2cw -w "${speeds[$pass]}" -f "$tone" -s 8000 -O -o "$work/cw" "$work/text.txt" >/dev/null 2>&1
    # Well below full scale: the noise added later must not clip.
    sox "$work"/cw0000.ogg -r 8000 -c 1 -e floating-point "$work/clean.wav" vol 0.2
    # Key-down power from the tone's peak, before any fading.
    peak=$(sox "$work/clean.wav" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
    if [[ ${fades[$pass]} == 1 ]]; then
      sox "$work/clean.wav" "$work/signal.wav" tremolo 0.04 68
    else
      cp "$work/clean.wav" "$work/signal.wav"
    fi
    length=$(soxi -D "$work/signal.wav")
    # White noise through the 500 Hz receiver filter, scaled to the wanted power in that band.
    low=$((tone - 250)); high=$((tone + 250))
    # sox's repeatable noise is always the same sequence: another seed starts it further on.
    skip=$((7 * corpus_seed))
    sox -R -n -r 8000 -c 1 -e floating-point "$work/noise.wav" synth "$(awk -v l="$length" -v s="$skip" 'BEGIN { print l + s }')" \
      whitenoise sinc "$low-$high" trim "$skip" 2>/dev/null
    rms=$(sox "$work/noise.wav" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}')
    gain=$(awk -v p="$peak" -v s="$snr" -v r="$rms" 'BEGIN { print sqrt(p * p / 2 / 10 ^ (s / 10)) / r }')
    sox -m -v 1 "$work/signal.wav" -v "$gain" "$work/noise.wav" -e floating-point "$dir/$name.wav"
    # multimon-ng reads 22050 Hz 16-bit samples; a little headroom avoids clipping.
    sox "$dir/$name.wav" -t raw -r 22050 -e signed -b 16 -c 1 - vol 0.5 2>/dev/null |
      multimon-ng -q -a MORSE_CW -t raw - >"$dir/$name.multimon" 2>/dev/null || true
    echo "$name: ${speeds[$pass]} WPM, $tone Hz, fading ${fades[$pass]}, $(printf '%.0f' "$length") s"
  done
done
