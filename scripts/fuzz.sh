#!/usr/bin/env bash
# Builds the fuzz targets with Clang and libFuzzer and runs them.
# Usage: scripts/fuzz.sh TARGET|all SECONDS
#        scripts/fuzz.sh build          (only builds the targets, into build/fuzz/fuzz/)
#   TARGET: hex_reader, decode_pass, line_breaker, configuration, text_bytes, read_to_end,
#           file_follower, bmp_length or audio_input.
# Each target starts from a copy of its seed corpus in tests/fuzz/corpus (the repository is
# never written). A finding stops the run: the crashing input is kept under
# build/fuzz/findings/TARGET/ and its path printed; the script then exits non-zero.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=(hex_reader decode_pass line_breaker configuration text_bytes read_to_end file_follower
         bmp_length audio_input)
which=${1:-}
seconds=${2:-}
if [[ "$which" != build && ( -z "$seconds" || ! "$seconds" =~ ^[1-9][0-9]*$ ) ]]; then
  echo "usage: $0 $(IFS='|'; echo "${targets[*]}")|all SECONDS" >&2
  exit 2
fi
if [[ "$which" != all && "$which" != build ]]; then
  [[ " ${targets[*]} " == *" $which "* ]] || { echo "unknown target: $which" >&2; exit 2; }
  targets=("$which")
fi

build=build/fuzz
echo "== build $build"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIRAV_FUZZ=ON \
  >/dev/null
cmake --build "$build" -j2 --target "${targets[@]/#/fuzz_}"
[[ "$which" == build ]] && exit 0

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/fuzz/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=0
for target in "${targets[@]}"; do
  work=$build/work/$target
  findings=$build/findings/$target
  rm -rf "$work" "$findings"
  mkdir -p "$work" "$findings"
  cp -R tests/fuzz/corpus/"$target"/. "$work"/
  log=$build/$target.log
  echo "== fuzz $target for ${seconds}s (log: $log)"
  set +e
  "$build/fuzz/fuzz_$target" "$work" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/" >"$log" 2>&1
  rc=$?
  set -e
  grep -E '^#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|stat::average_exec_per_sec' "$log" || true
  if [[ $rc -ne 0 ]]; then
    tail -n 40 "$log"
    kept=$(ls -1 "$findings"/* 2>/dev/null | tr '\n' ' ')
    echo "FUZZ $target: FAILED (exit $rc); input: ${kept:-none kept, see $log}"
    echo "  (replay: $build/fuzz/fuzz_$target INPUT; keep it in tests/fuzz/regressions/$target/)"
    failed=1
  else
    echo "FUZZ $target: passed ${seconds}s without finding"
  fi
done
exit $failed
