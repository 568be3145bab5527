#!/usr/bin/env bash
# Part of the test command: the real program in a real X server, every menu entry and button
# driven as an operator would, against the normal build.
# Never runs longer than five minutes; the screenshot and the capture stay in
# build/e2e-artifacts (or the folder given).
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1

bin=${E2E_BIN_DIR:-build/test/bin}
tests=${E2E_TESTS_DIR:-build/test/tests}
artifacts=${1:-build/e2e-artifacts}
[[ -x "$bin/kirav" && -x "$bin/nconvert" && -x "$bin/kirav-decode" && -x "$tests/kirav_cw_synth" ]] ||
  { echo "E2E: FAILED: no program in $bin or $tests"; exit 1; }
timeout -k 10 300 bash tests/e2e/e2e.sh "$bin" "$tests" "$artifacts"
