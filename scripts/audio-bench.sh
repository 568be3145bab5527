#!/usr/bin/env bash
# The audio decoder's benchmark: synthesizes the corpus (scripts/audio-corpus.sh) in a
# temporary folder, measures the accuracy per pass and per signal-to-noise ratio against
# multimon-ng's text of the same audio, then the speed on one core and the memory against the
# recording's length. Writes the section "Audio decoder" of docs/performance.md (the rest of
# the file is scripts/perf-record.sh's). The audio is deleted afterwards.
# Usage: scripts/audio-bench.sh [SNR...]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
build=build/perf
out=docs/performance.md
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKIRAV_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target audio_accuracy bench_audio
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "== corpus"
scripts/audio-corpus.sh "$work/corpus" "$@"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
echo "== accuracy"
"$build/bench/audio_accuracy" "$work/corpus" | tee "$work/accuracy.md"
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
  echo "Corpus (\`scripts/audio-corpus.sh\`, made in a temporary folder and deleted): per"
  echo "signal-to-noise ratio (key-down tone over white noise in a 500 Hz receiver filter) four"
  echo "passes of six frames (modes 2 2 4 8 2 4) with chatter before and between them, keyed by"
  echo "ebook2cw at 14, 18, 22 and 25 WPM on 550, 700, 880 and 1100 Hz; the 18 and 25 WPM passes"
  echo "fade slowly (sox tremolo: 10 dB deep, 25 s period), the others do not. multimon-ng's column"
  echo "counts its frames found exactly after a plain split of its one-line text at each header"
  echo "(up to the next header or \"VVV\")."
  echo
  echo "\"Wrong and unmarked\" counts our frame lines with a character that differs from what was"
  echo "keyed (or a frame where none was keyed) without a '?' under it."
  echo
  sed -n '/^| SNR/,$p' "$work/accuracy.md"
  echo
  echo "Per pass:"
  echo
  sed -n '1,/^$/p' "$work/accuracy.md" | sed '/^$/d'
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

# The sections before this one and after it stay as they are.
: >"$work/tail.md"
if [[ -f "$out" ]] && grep -q '^## Audio decoder' "$out"; then
  sed -n '/^## Audio decoder/q;p' "$out" >"$work/head.md"
  awk 'mine && /^## / { rest = 1 } /^## Audio decoder/ { mine = 1 } rest' "$out" >"$work/tail.md"
  [[ -s "$work/tail.md" ]] && sed -i '1i\\' "$work/tail.md"
else
  { [[ -f "$out" ]] && cat "$out"; echo; } >"$work/head.md"
fi
cat "$work/head.md" "$section" "$work/tail.md" >"$out"
echo "== wrote the audio section of $out"
