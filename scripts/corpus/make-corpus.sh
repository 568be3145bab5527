#!/usr/bin/env bash
# Builds the measuring corpus: beacon passes keyed with frames of all three modes and chatter
# between them, synthesized at several speeds, noise levels and fadings (synth-pass.sh),
# and decoded with multimon-ng's CW decoder. Keeps, per pass, the keyed text and the
# decoder's text in tests/data/corpus/ (small text files); the audio stays in a temporary
# folder and is removed.
#
# Usage: scripts/corpus/make-corpus.sh [OUTPUT_FOLDER]   (default tests/data/corpus)
# Needs: ebook2cw, sox, libsox-fmt-all, multimon-ng.
set -euo pipefail
cd "$(dirname "$0")/../.."
here=scripts/corpus
out=${1:-tests/data/corpus}
command -v multimon-ng >/dev/null || { echo "make-corpus: multimon-ng is missing" >&2; exit 1; }
mkdir -p "$out"
work=$(mktemp -d "${TMPDIR:-/tmp}/kirav-corpus.XXXXXX")
trap 'rm -rf "$work"' EXIT

# name  wpm  tone  snr(dB)  fading(s)  seed  frames
passes=(
  "p01 14 600 21 0 101 10"
  "p02 16 650 18 0 102 10"
  "p03 18 700 15 0 103 10"
  "p04 20 750 12 0 104 10"
  "p05 22 800 18 40 105 10"
  "p06 25 700 21 30 106 10"
  "p07 14 650 15 50 107 10"
  "p08 20 600 24 35 108 10"
  "p09 25 750 12 0 109 10"
  "p10 18 700 9 0 110 10"
  "p11 22 700 24 0 111 10"
  "p12 16 800 18 45 112 11"
)

# The keyed text of a pass: a call, then frames with the beacon's chatter between them.
keyed_text() {
  awk -v seed="$1" -v frames="$2" '
    function hex(value, digits) { return sprintf("%0" digits "X", value) }
    function r(n) { return int(rand() * n) }
    function s16(v) { return v < 0 ? v + 65536 : v }
    BEGIN {
      srand(seed)
      print "VVV VVV DE QB8XR QB8XR"
      t = 40000 + r(2000000)
      chatter[0] = "QB8XR"; chatter[1] = "VVV"; chatter[2] = "DE QB8XR"; chatter[3] = ""
      for (i = 0; i < frames; i++) {
        t += 25 + r(40)
        status = hex(r(256), 2)
        resets = hex(r(4), 2) hex(r(3), 2) hex(r(2), 2) hex(r(5), 2) hex(r(9), 2)
        volt = hex(7000 + r(1400), 4)
        m = r(10)
        if (m < 6) {
          printf "QZ7KTRKIRAV 02 %s %s %s %s %s %s %s %s %s\n", hex(t, 8), status, resets, volt,
            hex(s16(r(1600) - 500), 4), hex(s16(r(45000) - 5000), 4), hex(s16(r(45000) - 5000), 4),
            hex(r(50000), 4), hex(r(50000), 4)
        } else if (m < 9) {
          printf "QZ7KTRKIRAV 04 %s %s %s %s %s %s %s\n", hex(t, 8), status, resets, volt,
            hex(s16(r(20000) - 10000), 4), hex(s16(r(20000) - 10000), 4),
            hex(s16(r(20000) - 10000), 4)
        } else {
          printf "QZ7KTRKIRAV 08 %s %s 00%s %s\n", hex(t, 8), status, hex(r(268435456), 8),
            hex(r(40000), 4)
        }
        c = chatter[r(4)]
        if (c != "") print c
      }
      print "QB8XR SK"
    }'
}

for pass in "${passes[@]}"; do
  read -r name wpm tone snr fading seed frames <<<"$pass"
  keyed_text "$seed" "$frames" >"$out/$name.keyed.txt"
  "$here/synth-pass.sh" --text "$out/$name.keyed.txt" --out "$work/$name.wav" --wpm "$wpm" \
    --tone "$tone" --snr "$snr" --fading "$fading" --seed "$seed"
  multimon-ng -q -a MORSE_CW -t wav "$work/$name.wav" >"$out/$name.decoded.txt" 2>/dev/null
  rm -f "$work/$name.wav"
  echo "$name: $wpm WPM, $tone Hz, SNR $snr dB, fading ${fading}s: $frames frames," \
    "$(wc -c <"$out/$name.decoded.txt") bytes decoded"
done
{
  echo "# name wpm tone_hz snr_db fading_s seed frames"
  printf '%s\n' "${passes[@]}"
} >"$out/passes.txt"
