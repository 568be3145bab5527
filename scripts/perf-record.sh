#!/usr/bin/env bash
# Measures the decode pass, the keystroke latency of the window, a paste of the whole text and
# a followed file's new line in the window, the corpus figures of the line breaker and
# doubtful values, and the line breaker's speed in a Release build, and writes the figures,
# with a description of the machine, to docs/performance.md.
#
#   scripts/perf-record.sh            # build/perf, three rounds of every window measurement
#   ROUNDS=5 EDITS=300 scripts/perf-record.sh
#
# Run it on a quiet machine: the load before and after is written into the record.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${ROUNDS:-3}
edits=${EDITS:-200}
pastes=${PASTES:-7}
follow_lines=${FOLLOW_LINES:-40}
build=build/perf
out=docs/performance.md

scripts/deps.sh bench
export QT_QPA_PLATFORM=offscreen

echo "== build $build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKIRAV_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target bench_decode bench_edit \
  bench_paste bench_follow bench_incremental bench_corpus bench_split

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

echo "== paste of 32,767 frames ($rounds rounds, $pastes pastes each)"
for round in $(seq 1 "$rounds"); do
  for into in empty text; do
    line=$("$build/bench/bench_paste" --frames 32767 --into "$into" --pastes "$pastes")
    echo "  round $round: $line"
    echo "$round $line" >>"$work/paste.txt"
  done
done

echo "== following a file ($rounds rounds, $follow_lines lines each)"
for round in $(seq 1 "$rounds"); do
  for frames in 100 30000; do
    line=$("$build/bench/bench_follow" --frames "$frames" --lines "$follow_lines" --idle-seconds 3)
    echo "  round $round: $line"
    echo "$round $line" >>"$work/follow.txt"
  done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# A figure of the runs in $work/$1 (edit.txt, paste.txt or follow.txt) whose lines hold the
# selector $2: field $3 of the round with the middle median, printed with format $4.
pick_in() {
  local file=$1 selector=$2 field=$3 format=${4:-%.1f}
  grep " $selector " "$work/$file" |
    sed -n 's/.*median_ms=\([0-9.]*\).*/\1 &/p' | sort -n |
    awk -v n="$rounds" 'NR == int((n + 1) / 2)' |
    sed -n "s/.* $field=\([0-9.]*\).*/\1/p" | awk -v f="$format" '{ printf f, $1 }'
}
# The highest peak memory in MB of the runs in $work/$1 with the selector $2 (field $3,
# peak_kb unless named).
peak_in() {
  grep " $2 " "$work/$1" | sed -n "s/.* ${3:-peak_kb}=\([0-9]*\).*/\1/p" |
    sort -n | tail -1 | awk '{ printf "%.0f", $1 / 1024 }'
}
# Field $3 of the keystroke runs with $1 frames and chart type $2; their peak memory.
pick() { pick_in edit.txt "frames=$1 type=$2" "$3" %.3f; }
peak_mb() { peak_in edit.txt "frames=$1 type=$2"; }
verdict() { if awk "BEGIN { exit !($1) }"; then echo "met"; else echo "**missed**"; fi; }

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
cores=$(nproc)
memory=$(awk '/^MemTotal/ { printf "%.1f GB", $2 / 1048576 }' /proc/meminfo)
os="$(. /etc/os-release && echo "$PRETTY_NAME"), kernel $(uname -r)"
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
compiler=$("${compiler:-c++}" --version | head -1)
qt=$(pkg-config --modversion Qt6Core 2>/dev/null || qtpaths6 --qt-version)
commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
# Sections this script does not write (the audio decoder's, from scripts/audio-bench.sh, and
# those written by hand) are kept as they stand, in their order, after the ones it writes.
written='^## (Decode pass|One keystroke in the window|Against the targets|Paste and follow in the window|Incremental decoder|CW decoder text: .*|Line breaker on 10 MB of decoder text|Raw figures)$'
kept_sections=$(awk -v written="$written" '
  /^## / { keep = ($0 !~ written) }
  keep' "$out" 2>/dev/null || true)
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
  echo "repetitions. Target: the pass within 8 times the line scan."
  echo
  echo "| frames | pass MB/s | line scan MB/s | scan / pass | target ≤ 8 |"
  echo "| ---: | ---: | ---: | ---: | --- |"
  for frames in "${frame_counts[@]}"; do
    pass=$(mbps BM_DecodePass "$frames")
    scan=$(mbps BM_LineScan "$frames")
    ratio=$(awk -v s="$scan" -v p="$pass" 'BEGIN { printf "%.1f", s / p }')
    echo "| $frames | $pass | $scan | $ratio | $(verdict "$ratio <= 8") |"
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
  row32k="| edit at 32,767 frames within 16.7 ms (median) |"
  row2x="| edit at 32,767 frames at most 2 × the edit at 100 |"
  rowmem="| peak memory at 32,767 frames below 150 MB (keystrokes) |"
  for type in "${types[@]}"; do
    small=$(pick 100 "$type" median_ms)
    large=$(pick 32767 "$type" median_ms)
    ratio=$(awk -v l="$large" -v s="$small" 'BEGIN { printf "%.1f", l / s }')
    peak=$(peak_mb 32767 "$type")
    row100+=" $small ms, $(verdict "$small <= 16.7") |"
    row32k+=" $large ms, $(verdict "$large <= 16.7") |"
    row2x+=" ${ratio}×, $(verdict "$ratio <= 2") |"
    rowmem+=" $peak MB, $(verdict "$peak < 150") |"
  done
  echo "$row100"
  echo "$row32k"
  echo "$row2x"
  echo "$rowmem"
  echo
  echo "## Paste and follow in the window"
  echo
  echo "\`bench_paste\`: 32,767 mode-2 frames among noise lines (2.3 MB) on the clipboard, pasted"
  echo "into the beacon text box with Ctrl+V (into the empty box, or over a text of the same size"
  echo "after Ctrl+A), timed from the key until the record and the chart have painted; $pastes"
  echo "pastes after one unmeasured. \`bench_follow\`: the window follows a file (File >"
  echo "Follow..., its own 50 ms poll timer, not driven by the benchmark) holding N - 1 frames; a"
  echo "noise line and the Nth frame line are appended, timed from the write until the record and"
  echo "the chart have painted, $follow_lines lines, each after a random pause of up to 60 ms. \"taken\""
  echo "is the wait for the poll, \"painted\" the rest. \"Qt document alone\": the same text inserted"
  echo "into a QTextDocument of its own, without window or decoding, in the same process. Idle"
  echo "CPU: the process's CPU time per second over 3 s of following with nothing arriving, and"
  echo "over 3 s before following."
  echo "Rounds: $rounds in fresh processes, the round with the middle median shown; peak memory"
  echo "the highest of the rounds (for the pastes, after the first one)."
  echo
  echo "| case | median ms | min / p90 ms | max ms | handler / taken ms | Qt document alone / painted ms | peak MB |"
  echo "| --- | ---: | ---: | ---: | ---: | ---: | ---: |"
  for into in empty text; do
    sel="into=$into"
    echo "| paste into the $( [[ $into == empty ]] && echo "empty box" || echo "text (Ctrl+A)") |" \
      "$(pick_in paste.txt "$sel" median_ms) | $(pick_in paste.txt "$sel" min_ms)" \
      "| $(pick_in paste.txt "$sel" max_ms) | $(pick_in paste.txt "$sel" handler_ms)" \
      "| $(pick_in paste.txt "$sel" document_ms) |" \
      "$(peak_in paste.txt "$sel" first_peak_kb) |"
  done
  for frames in 100 30000; do
    sel="frames=$frames"
    echo "| followed line, frame $frames | $(pick_in follow.txt "$sel" median_ms)" \
      "| $(pick_in follow.txt "$sel" p90_ms) | $(pick_in follow.txt "$sel" max_ms)" \
      "| $(pick_in follow.txt "$sel" taken_ms) | $(pick_in follow.txt "$sel" painted_ms)" \
      "| $(peak_in follow.txt "$sel") |"
  done
  echo
  echo "| target | measured | |"
  echo "| --- | --- | --- |"
  for into in empty text; do
    ms=$(pick_in paste.txt "into=$into" median_ms)
    echo "| paste of 32,767 frames into the $( [[ $into == empty ]] && echo "empty box" || echo "text") until painted, under 100 ms | $ms ms | $(verdict "$ms < 100") |"
  done
  for frames in 100 30000; do
    ms=$(pick_in follow.txt "frames=$frames" median_ms)
    p90=$(pick_in follow.txt "frames=$frames" p90_ms)
    echo "| followed line to painted record at frame $frames, under 100 ms | median $ms ms, p90 $p90 ms | $(verdict "$p90 < 100") |"
  done
  for frames in 100 30000; do
    idle=$(pick_in follow.txt "frames=$frames" idle_cpu_ms_per_s)
    unfollowed=$(pick_in follow.txt "frames=$frames" unfollowed_cpu_ms_per_s)
    echo "| idle CPU while following $frames frames, nothing arriving | $idle ms per s ($unfollowed before following) | $(verdict "$idle < 10") (below 1 % of a core) |"
  done
  peak=$(peak_in paste.txt "into=text" first_peak_kb)
  last=$(peak_in paste.txt "into=text")
  echo "| peak memory at 32,767 frames below 150 MB (one paste over a text) | $peak MB ($last MB after $((pastes + 1)) pastes: each adds the replaced text to the undo history) | $(verdict "$peak < 150") |"
  echo
  echo "A paste is bounded by Qt's text document: taking in the 65,534 lines of the pasted text costs"
  echo "the document alone $(pick_in paste.txt "into=empty" document_ms) ms in the paste's middle round (its"
  echo "own middle of three), whatever the window does after it; the rest is reading the lines into"
  echo "the decoder, decoding them and the paint."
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
  cat "$work/paste.txt"
  cat "$work/follow.txt"
  echo '```'
  [[ -z "$kept_sections" ]] || printf '\n%s\n' "$kept_sections"
} >"$out"
echo "== wrote $out"
