#!/usr/bin/env bash
# Measures the decode pass, the keystroke latency of the window, the corpus figures of the
# line breaker and doubtful values, and the line breaker's speed in a Release build, and
# writes the figures, with a description of the machine, to docs/performance.md.
#
#   scripts/perf-record.sh            # build/perf, three rounds of every edit measurement
#   ROUNDS=5 EDITS=300 scripts/perf-record.sh
#
# Run it on a quiet machine: the load before and after is written into the record.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${ROUNDS:-3}
edits=${EDITS:-200}
build=build/perf
out=docs/performance.md

scripts/deps.sh bench
export QT_QPA_PLATFORM=offscreen

echo "== build $build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKIRAV_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target bench_decode bench_edit \
  bench_incremental bench_corpus bench_split

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$work/runtime}
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

echo "== decode pass"
"$build/bench/bench_decode" --benchmark_format=csv --benchmark_min_time=0.3 \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_filter='BM_(DecodePass|LineScan)/' 2>/dev/null | grep '^"BM_' >"$work/decode.csv"

echo "== incremental decoder"
"$build/bench/bench_incremental" --benchmark_format=csv --benchmark_min_time=0.3 \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null |
  grep '^"BM_' >"$work/incremental.csv"
# Median wall time of one incremental benchmark, in its own unit, with the unit.
incremental() {
  awk -F, -v name="\"$1_median\"" '$1 == name { printf "%.3g %s", $3, $5 }' "$work/incremental.csv"
}

echo "== corpus and line breaker"
"$build/bench/bench_corpus" >"$work/corpus.md"
"$build/bench/bench_split" --benchmark_format=csv --benchmark_min_time=1 \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null |
  grep '^"BM_' >"$work/split.csv"
# CPU milliseconds of one split benchmark: the median of five repetitions.
split_ms() {
  awk -F, -v name="\"$1_median\"" '$1 == name { printf "%.1f", $4 }' "$work/split.csv"
}

# Throughput in MB/s of one benchmark at one frame count: the median of five repetitions.
mbps() {
  awk -F, -v name="\"$1/$2_median\"" '$1 == name { printf "%.0f", $6 / 1e6 }' "$work/decode.csv"
}

echo "== keystroke latency ($rounds rounds, $edits edits each)"
frame_counts=(100 1000 32767)
types=(bars lines)
for round in $(seq 1 "$rounds"); do
  for type in "${types[@]}"; do
    for frames in "${frame_counts[@]}"; do
      line=$("$build/bench/bench_edit" --frames "$frames" --type "$type" --edits "$edits")
      echo "  round $round: $line"
      echo "$round $line" >>"$work/edit.txt"
    done
  done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# A figure of one edit measurement: field $3 of the round with the middle median.
pick() {
  local frames=$1 type=$2 field=$3
  grep " frames=$frames type=$type " "$work/edit.txt" |
    sed -n 's/.*median_ms=\([0-9.]*\).*/\1 &/p' | sort -n |
    awk -v n="$rounds" 'NR == int((n + 1) / 2)' |
    sed -n "s/.* $field=\([0-9.]*\).*/\1/p" | awk '{ printf "%.2f", $1 }'
}
peak_mb() {
  grep " frames=$1 type=$2 " "$work/edit.txt" | sed -n 's/.*peak_kb=\([0-9]*\).*/\1/p' |
    sort -n | tail -1 | awk '{ printf "%.0f", $1 / 1024 }'
}
verdict() { if awk "BEGIN { exit !($1) }"; then echo "met"; else echo "**missed**"; fi; }

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
cores=$(nproc)
memory=$(awk '/^MemTotal/ { printf "%.1f GB", $2 / 1048576 }' /proc/meminfo)
os="$(. /etc/os-release && echo "$PRETTY_NAME"), kernel $(uname -r)"
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
compiler=$("${compiler:-c++}" --version | head -1)
qt=$(pkg-config --modversion Qt6Core 2>/dev/null || qtpaths6 --qt-version)
commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
# The audio decoder's section is written by scripts/audio-bench.sh: kept as it stands.
audio_section=$(sed -n '/^## Audio decoder/,$p' "$out" 2>/dev/null || true)
git diff --quiet HEAD 2>/dev/null || commit="$commit (with local changes)"

{
  echo "# Performance record"
  echo
  echo "Written by \`scripts/perf-record.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC'), commit $commit."
  echo
  echo "| machine | |"
  echo "| --- | --- |"
  echo "| CPU | $cpu, $cores cores |"
  echo "| memory | $memory |"
  echo "| OS | $os |"
  echo "| compiler | $compiler, Release (-O3) |"
  echo "| Qt | $qt, offscreen platform |"
  echo "| load average (1, 5, 15 min) | $load_before before, $load_after after |"
  echo
  echo "## Decode pass"
  echo
  echo "\`bench_decode\`: N mode-2 frames among noise lines (CR LF), one pass without the decode"
  echo "log, against finding every CR LF of the same text with memchr; medians of five"
  echo "repetitions. Target: the pass within 10 times the line scan."
  echo
  echo "| frames | pass MB/s | line scan MB/s | scan / pass | target ≤ 10 |"
  echo "| ---: | ---: | ---: | ---: | --- |"
  for frames in "${frame_counts[@]}"; do
    pass=$(mbps BM_DecodePass "$frames")
    scan=$(mbps BM_LineScan "$frames")
    ratio=$(awk -v s="$scan" -v p="$pass" 'BEGIN { printf "%.1f", s / p }')
    echo "| $frames | $pass | $scan | $ratio | $(verdict "$ratio <= 10") |"
  done
  echo
  echo "## One keystroke in the window"
  echo
  echo "\`bench_edit\`: the real window (Qt Charts chart) with N mode-2 frames among noise lines in"
  echo "the beacon text box; one key appended to the text, timed until the key's handlers have run (decode"
  echo "pass, decode log, record shown, both plots) and the text box and the chart have"
  echo "repainted. $edits edits after 10 unmeasured, in fresh processes; rounds of every case:"
  echo "$rounds, the round with the middle median shown. \"handler\" is the part before the"
  echo "paint. Peak memory is the process's VmHWM, the highest of the rounds."
  echo
  echo "| frames | chart | median ms | p90 ms | handler ms | peak MB |"
  echo "| ---: | --- | ---: | ---: | ---: | ---: |"
  for type in "${types[@]}"; do
    for frames in "${frame_counts[@]}"; do
      echo "| $frames | $type | $(pick "$frames" "$type" median_ms) | $(pick "$frames" "$type" p90_ms)" \
        "| $(pick "$frames" "$type" handler_ms) | $(peak_mb "$frames" "$type") |"
    done
  done
  echo
  echo "## Against the targets"
  echo
  echo "| target | bars | lines |"
  echo "| --- | --- | --- |"
  row100="| edit at 100 frames within 16.7 ms (median) |"
  row5x="| edit at 32,767 frames at most 5 × the edit at 100 |"
  rowmem="| peak memory at 32,767 frames below 150 MB |"
  for type in "${types[@]}"; do
    small=$(pick 100 "$type" median_ms)
    large=$(pick 32767 "$type" median_ms)
    ratio=$(awk -v l="$large" -v s="$small" 'BEGIN { printf "%.1f", l / s }')
    peak=$(peak_mb 32767 "$type")
    row100+=" $small ms, $(verdict "$small <= 16.7") |"
    row5x+=" ${ratio}×, $(verdict "$ratio <= 5") |"
    rowmem+=" $peak MB, $(verdict "$peak < 150") |"
  done
  echo "$row100"
  echo "$row5x"
  echo "$rowmem"
  echo
  echo "## Incremental decoder"
  echo
  echo "\`bench_incremental\`: the decoder's share of an edit (no window), N mode-2 frames among"
  echo "noise lines; medians of five repetitions."
  echo
  echo "| edit | 100 frames | 32,767 frames |"
  echo "| --- | ---: | ---: |"
  echo "| a key typed at the end and taken back | $(incremental BM_KeystrokeAtEnd/100) | $(incremental BM_KeystrokeAtEnd/32767) |"
  echo "| a key typed in the middle and taken back | $(incremental BM_EditInTheMiddle/100) | $(incremental BM_EditInTheMiddle/32767) |"
  echo "| the whole text pasted over itself | | $(incremental BM_PasteEverything/32767) |"
  echo "| a line appended by a followed decoder (100th / 30,000th frame) | $(incremental BM_FollowedLine/100) | $(incremental BM_FollowedLine/30000) |"
  echo
  echo "## CW decoder text: frames recovered and values left unmarked"
  echo
  echo "\`bench_corpus\` on the passes of \`tests/data/corpus\` (\`scripts/corpus/make-corpus.sh\`:"
  echo "frames of all three modes with chatter between them keyed with ebook2cw, white noise in a"
  echo "500 Hz filter and slow fading added with sox, decoded by \`multimon-ng -a MORSE_CW\`). A"
  echo "frame counts as recovered when a record holds exactly its mode and values. Hand-broken:"
  echo "a line break put before every whole header, as an operator does by eye. A record with a"
  echo "wrong value is compared with the keyed frame it agrees with most."
  echo
  cat "$work/corpus.md"
  echo
  echo "## Line breaker on 10 MB of decoder text"
  echo
  echo "\`bench_split\`: the corpus's decoder texts (a pass a line) repeated to 10 MB; CPU time,"
  echo "medians of five repetitions. The plain decode finds no frame in this text: it only looks"
  echo "for line breaks. \"Decoding the broken text\" is the same text after the breaker, as"
  echo "the window holds it after Break lines at headers."
  echo
  d=$(split_ms BM_Decode) sd=$(split_ms BM_SplitAndDecode) sp=$(split_ms BM_Split)
  db=$(split_ms BM_DecodeBroken)
  echo "| step | ms |"
  echo "| --- | ---: |"
  echo "| plain decode (\`kirav-decode\`) | $d |"
  echo "| break lines, then decode (\`kirav-decode --split\`) | $sd |"
  echo "| break lines alone | $sp |"
  echo "| decode the broken text | $db |"
  echo
  r1=$(awk -v a="$sd" -v b="$d" 'BEGIN { printf "%.1f", a / b }')
  r2=$(awk -v a="$sd" -v b="$db" 'BEGIN { printf "%.2f", a / b }')
  echo "| target | measured | |"
  echo "| --- | --- | --- |"
  echo "| \`--split\` + decode within 2 × the plain decode of the same bytes | ${r1}× | $(verdict "$r1 <= 2") |"
  echo "| \`--split\` + decode within 2 × decoding the broken text | ${r2}× | $(verdict "$r2 <= 2") |"
  echo
  echo "## Raw figures"
  echo
  echo '```'
  cat "$work/decode.csv"
  cat "$work/incremental.csv"
  cat "$work/split.csv"
  cat "$work/edit.txt"
  echo '```'
  [[ -z "$audio_section" ]] || printf '\n%s\n' "$audio_section"
} >"$out"
echo "== wrote $out"
