#!/usr/bin/env bash
# The audio decoder's benchmark: makes the corpus (scripts/audio-corpus.sh) in a temporary
# folder, measures the accuracy per case and level, counted per value, beside multimon-ng's
# text of the same audio, then the speed on one core and the memory against the recording's
# length. Writes the section "Audio decoder" of docs/performance.md (the rest of the file is
# scripts/perf-record.sh's). The audio is deleted afterwards.
# Usage: scripts/audio-bench.sh
#   The corpus's environment (KIRAV_CORPUS_SEED, _CASES, _LEVELS, _SPEEDS, _FRAMES,
#   KIRAV_OTHER_BEACONS) passes through; KIRAV_CORPUS_SEED defaults here to 7, the held-out
#   seed. KIRAV_CORPUS_DIR names a corpus made before (by scripts/audio-corpus.sh, with the
#   seed said in KIRAV_CORPUS_SEED) to measure instead of making one. KIRAV_BENCH_BUILD names a build folder to use as it is configured (default: a
#   Release build in build/perf).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
export KIRAV_CORPUS_SEED=${KIRAV_CORPUS_SEED:-7}
build=${KIRAV_BENCH_BUILD:-build/perf}
out=docs/performance.md
if [[ -z ${KIRAV_BENCH_BUILD:-} ]]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKIRAV_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j2 --target audio_accuracy bench_audio kirav_cw_synth
synth=$(find "$build" -name kirav_cw_synth -type f -perm -u+x | head -1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
corpus=${KIRAV_CORPUS_DIR:-}
if [[ -z $corpus ]]; then
  corpus="$work/corpus"
  echo "== corpus (seed $KIRAV_CORPUS_SEED)"
  scripts/audio-corpus.sh "$synth" "$corpus"
fi
recordings=$(grep -c '^other-satellite' "$corpus/passes.txt" || true)
other_beacons="no recordings of other satellites (KIRAV_OTHER_BEACONS unset)"
[[ $recordings -gt 0 ]] && other_beacons="$recordings recordings of other satellites' CW beacons"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
echo "== accuracy"
"$build/bench/audio_accuracy" "$corpus" | tee "$work/accuracy.md"
echo "== speed and memory (one core)"
taskset -c 0 "$build/bench/bench_audio" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  2>/dev/null | tee "$work/speed.txt"
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
speed=$(awk '/BM_DecodePass\/10_median/ { for (i = 1; i <= NF; ++i) if ($i ~ /^x_real_time=/) { sub("x_real_time=", "", $i); sub("/s", "", $i); printf "%.0f", $i } }' "$work/speed.txt")
commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
git diff --quiet HEAD 2>/dev/null || commit="$commit (with local changes)"

section="$work/section.md"
{
  echo "## Audio decoder"
  echo
  echo "Written by \`scripts/audio-bench.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC'), commit $commit; load"
  echo "average $load_before before, $load_after after (the machine is shared: speed figures vary)."
  echo
  echo "Corpus: \`scripts/audio-corpus.sh\` with seed **$KIRAV_CORPUS_SEED**, made in a temporary folder and"
  if [[ $KIRAV_CORPUS_SEED == 7 ]]; then
    echo "deleted. Seed 7 is the held-out corpus: the figures below are measured on it and no one tunes"
  else
    echo "deleted. Seed 7 is the held-out corpus (not this one): measure on it and let no one tune"
  fi
  echo "the decoder on it (tune on seed 0, the default of \`scripts/audio-corpus.sh\`, or any other)."
  echo "Each case at +12, +6, +3, 0 and -3 dB (key-down tone over white noise in 500 Hz) and at 15,"
  echo "20, 25 and 30 WPM, ${KIRAV_CORPUS_FRAMES:-3} frames of random modes per pass with satellite times counting up;"
  echo "tones 450 to 1500 Hz, sample rates 8 to 48 kHz and one pass in five through the Vorbis codec,"
  echo "varied per pass. Cases: standard (our keyer, the satellite's groups, chatter lines between"
  echo "frames); spacing (blanks at any subset of field boundaries, letter gaps of 3 to 5 dots, word"
  echo "gaps of 5 to 14, weight, dash length and jitter varied); unixcw (\`cw\`, 10-dot word gaps);"
  echo "morse (\`morseALSA\`, every field apart); chatter (\`DE QZ7KTR\` right before the header);"
  echo "pause (the call sign, then 3 to 10 s of silence, then the frame); neighbour (another station's"
  echo "chatter 150 to 400 Hz away, 6 dB weaker); drift (1 to 5 Hz/s); steps (50 to 300 Hz on a"
  echo "0.8 Hz/s drift); spin10 (10 dB nulls every 11 s); spin20 (20 dB nulls every 4 to 11 s);"
  echo "rayleigh (0.5 Hz Doppler spread); carrier-near (a steady carrier 50 to 300 Hz away, as strong"
  echo "or 10 dB stronger); station-near (another station keying all pass long 100 to 500 Hz away, as"
  echo "strong); two-beacons (a second beacon of ours 200 to 700 Hz away, both beacons' frames"
  echo "counted); beside-recording (the beacon laid over a real recording of another satellite's CW"
  echo "beacon, 300 to 700 Hz from its strongest tone, the level over the recording's own noise;"
  echo "only with KIRAV_OTHER_BEACONS); iq-doppler (an IQ recording at 48 or 57.6 kHz made at a fixed frequency, float or"
  echo "16-bit: the beacon within 6 kHz of the centre with the Doppler shift of a pass at 145.9 or"
  echo "435 MHz, 400 to 600 km up, overhead or low, up to 200 Hz/s; read by the passband decoder, as"
  echo "\`kirav-decode --iq\` does). Without frames: an hour of noise, chatter alone, a carrier,"
  echo "another satellite's hex telemetry keyed by our keyer with a call sign of its own, and"
  echo "$other_beacons."
  echo
  echo "Counted per value: our lines (frames, chatter, doubt lines) go through the decode pass into"
  echo "records, and each record is held against the frame keyed at the time its line starts."
  echo "**Exact**: every value right and none marked doubtful. **Wrong, unmarked**: a record with a"
  echo "value other than the one keyed and not named in its Doubtful column (must be 0). **Invented**:"
  echo "a record where no frame was keyed, or a second one of a frame (must be 0, marked or not);"
  echo "a frame line that starts more than 5 s before the frame keyed there (its header taken from"
  echo "the call sign in the chatter before it) is such a record."
  echo "multimon-ng's text (through a 500 Hz filter on the tone, 2.4 kHz for drift and steps, as an"
  echo "operator's CW filter would pass it) is split at each header and cut where chatter starts."
  echo "Values in nulls: values with a character keyed 10 dB or more down in a fade."
  echo
  echo "Targets:"
  echo
  sed -n '/^| target/,/^$/p' "$work/accuracy.md"
  echo "Per case and level:"
  echo
  sed -n '/^| case, level/,/^$/p' "$work/accuracy.md"
  grep '^All:' "$work/accuracy.md"
  echo
  echo "Speed (\`bench_audio\`, one core via taskset): a pass of about 10 minutes at 8 kHz, +6 dB,"
  echo "20 WPM, 6 dB fading, decodes at **${speed%/s}** times real time (seconds of audio per second"
  echo "of CPU time, median of three; wall-clock time on this shared machine runs longer). Memory:"
  echo "the same pass streamed for 10 minutes and for 3 hours (never held whole); peak resident"
  echo "memory of the process, which also holds the synthesized pass:"
  echo
  echo '```'
  grep -E '^BM_' "$work/speed.txt"
  echo '```'
} >"$section"

# The sections before this one and after it stay as they are, and so do the notes written by
# hand under this section's figures (everything after its closing code block).
: >"$work/tail.md"
if [[ -f "$out" ]] && grep -q '^## Audio decoder' "$out"; then
  sed -n '/^## Audio decoder/q;p' "$out" >"$work/head.md"
  awk '/^## / { mine = ($0 == "## Audio decoder") } mine && /^```$/ { ++fences; next } mine && fences >= 2 {
      if ($0 == "") { ++blank; next } for (; blank > 0; --blank) print ""; print }' "$out" >"$work/notes.md"
  if [[ -s "$work/notes.md" ]]; then
    cat "$work/notes.md" >>"$section"
  fi
  awk 'mine && /^## / { rest = 1 } /^## Audio decoder/ { mine = 1 } rest' "$out" >"$work/tail.md"
  [[ -s "$work/tail.md" ]] && sed -i '1i\\' "$work/tail.md"
else
  { [[ -f "$out" ]] && cat "$out"; echo; } >"$work/head.md"
fi
cat "$work/head.md" "$section" "$work/tail.md" >"$out"
echo "== wrote the audio section of $out"
