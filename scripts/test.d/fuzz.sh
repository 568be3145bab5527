#!/usr/bin/env bash
# Part of the test command: every kept crash replays against the fuzz build, then each fuzz
# target runs for a short bounded time (FUZZ_SECONDS, 30 by default).
set -uo pipefail
cd "$(dirname "$0")/../.."

seconds=${FUZZ_SECONDS:-30}
scripts/fuzz.sh build || { echo "FUZZ: FAILED to build the targets"; exit 1; }

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/fuzz/lsan.supp}
failed=0
for dir in tests/fuzz/regressions/*/; do
  target=$(basename "$dir")
  inputs=("$dir"*)
  if [[ ! -e "${inputs[0]}" ]]; then
    echo "FUZZ REGRESSIONS $target: none kept"
    continue
  fi
  log=build/fuzz/regressions-$target.log
  if build/fuzz/fuzz/fuzz_"$target" "${inputs[@]}" >"$log" 2>&1; then
    echo "FUZZ REGRESSIONS $target: ${#inputs[@]} kept inputs pass"
  else
    echo "FUZZ REGRESSIONS $target: FAILED (see $log)"
    failed=1
  fi
done

scripts/fuzz.sh all "$seconds" || failed=1
exit $failed
