#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless: once in a normal build and
# once under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh test

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc 2>/dev/null || echo 2)
# Leaks inside the system's font and GUI libraries are not ours to fix.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

passed=0
failed=()
# Runs one stage; a failed stage is noted and the next one still runs.
stage() {
  local name=$1; shift
  echo "== $name"
  if "$@"; then
    passed=$((passed + 1))
  else
    failed+=("$name")
    echo "== $name FAILED"
  fi
}

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null &&
    cmake --build "$dir" -j"$jobs" &&
    ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 600
}

stage "build/test" run_suite build/test
stage "build/asan" run_suite build/asan -DKIRAV_SANITIZE=ON -DKIRAV_BUILD_BENCH=OFF

for extra in scripts/test.d/*.sh; do
  [[ -e "$extra" ]] || continue
  stage "$extra" bash "$extra"
done

[[ ${#failed[@]} -eq 0 ]] || echo "failed stages: ${failed[*]}"
echo "stages: $passed passed, ${#failed[@]} failed"
[[ ${#failed[@]} -eq 0 ]]
