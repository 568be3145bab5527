#!/usr/bin/env bash
# Synthesizes the audio of one beacon pass as a receiver hears it: the keyed text in CW with
# ebook2cw, slow fading, and white noise in a 500 Hz receiver filter around the tone (sox).
#
# Usage: scripts/corpus/synth-pass.sh --text FILE --out FILE.wav [--wpm N] [--tone HZ]
#                                      [--snr DB|none] [--fading SECONDS] [--seed N]
#   --text    the keyed text; every line is keyed, line ends as word gaps
#   --out     the WAV file to write: 16-bit mono, 22050 Hz (put it in a temporary folder)
#   --wpm     keying speed in words per minute (default 20)
#   --tone    tone frequency in Hz (default 700); the filter is tone +- 250 Hz
#   --snr     signal-to-noise ratio in dB within the 500 Hz filter, sine power during key
#             down against noise power (default none: no noise)
#   --fading  period of a slow fading of the signal, in seconds (default 0: none); the
#             signal swings between full and 60 % of its level
#   --seed    chooses the noise (default 1); the same arguments give the same file
# Needs: ebook2cw, sox (with libsox-fmt-all for the OGG step).
set -euo pipefail

text='' out='' wpm=20 tone=700 snr=none fading=0 seed=1
while [[ $# -gt 0 ]]; do
  case "$1" in
    --text) text=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --wpm) wpm=$2; shift 2 ;;
    --tone) tone=$2; shift 2 ;;
    --snr) snr=$2; shift 2 ;;
    --fading) fading=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    *) echo "synth-pass: unknown argument $1" >&2; exit 2 ;;
  esac
done
[[ -n "$text" && -n "$out" ]] || { echo "synth-pass: --text and --out are needed" >&2; exit 2; }
[[ -r "$text" ]] || { echo "synth-pass: cannot read $text" >&2; exit 1; }
for tool in ebook2cw sox; do
  command -v "$tool" >/dev/null || { echo "synth-pass: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/synth-pass.XXXXXX")
trap 'rm -rf "$work"' EXIT
rate=22050

# ebook2cw keeps its settings under HOME: give it a home of its own.
cp "$text" "$work/keyed.txt"
HOME="$work" ebook2cw -w "$wpm" -f "$tone" -s "$rate" -O -c '' -p -o "$work/cw" \
  "$work/keyed.txt" >/dev/null 2>&1
# A second of quiet before and after, so the decoder settles and flushes.
sox "$work/cw.ogg" -r "$rate" -c 1 -b 16 "$work/signal.wav" pad 1 1

if [[ "$fading" != 0 ]]; then
  # tremolo's depth 40 swings the level between 100 % and 60 %.
  speed=$(awk -v p="$fading" 'BEGIN { printf "%.5f", 1 / p }')
  sox "$work/signal.wav" "$work/faded.wav" tremolo "$speed" 40
  mv "$work/faded.wav" "$work/signal.wav"
fi

if [[ "$snr" == none ]]; then
  sox "$work/signal.wav" -b 16 "$out"
  exit 0
fi

length=$(sox --i -D "$work/signal.wav")
skip=$(( seed % 997 ))
low=$(( tone - 250 )) high=$(( tone + 250 ))
# Repeatable noise; the seed picks where in a longer stretch of it this pass starts.
sox -R -n -r "$rate" -c 1 -b 16 "$work/noise.wav" synth "$(awk -v l="$length" -v s="$skip" \
  'BEGIN { printf "%.3f", l + s }')" whitenoise vol 0.5 sinc "$low-$high" trim "$skip"
# The sine's power during key down from its peak, the noise's from its RMS.
peak=$(sox "$work/signal.wav" -n stat 2>&1 | awk '/Maximum amplitude/ { print $3 }')
noise_rms=$(sox "$work/noise.wav" -n stat 2>&1 | awk '/RMS +amplitude/ { print $3 }')
gain=$(awk -v p="$peak" -v n="$noise_rms" -v snr="$snr" \
  'BEGIN { printf "%.6f", 0.25 * (p / sqrt(2)) / (n * exp(snr / 20 * log(10))) }')
# Both at a quarter, so that their sum does not clip; then the loudest sample at -3 dB.
sox -m -v 0.25 "$work/signal.wav" -v "$gain" "$work/noise.wav" -e floating-point \
  "$work/mixed.wav"
sox "$work/mixed.wav" -b 16 "$out" gain -n -3
