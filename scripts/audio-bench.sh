#!/usr/bin/env bash
# The audio decoder's benchmark: synthesizes the corpus (scripts/audio-corpus.sh) in a
# temporary folder, prints the accuracy table per pass and per signal-to-noise ratio against
# multimon-ng's text, then the speed and memory benchmark. The audio is deleted afterwards.
# Usage: scripts/audio-bench.sh [SNR...]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
build=build/perf
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKIRAV_BUILD_GUI=OFF -DKIRAV_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target audio_accuracy bench_audio
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
scripts/audio-corpus.sh "$corpus" "$@"
echo
"$build/bench/audio_accuracy" "$corpus"
echo
# One core: the decoder is single-threaded; taskset keeps it on one.
taskset -c 0 "$build/bench/bench_audio" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
