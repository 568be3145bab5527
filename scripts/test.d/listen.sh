#!/usr/bin/env bash
# Part of the test command: the real program listens to a private sound server while a
# synthesized pass plays, against the normal build. Never runs longer than seven minutes; the
# panel's picture and the measured delays stay in build/e2e-artifacts (or the folder given).
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1

bin=${E2E_BIN_DIR:-build/test/bin}
tests=${E2E_TESTS_DIR:-build/test/tests}
artifacts=${1:-build/e2e-artifacts}
[[ -x "$bin/kirav" && -x "$tests/kirav_cw_synth" ]] || { echo "LISTEN: FAILED: no program in $bin or $tests"; exit 1; }
timeout -k 10 420 bash tests/e2e/listen.sh "$bin" "$tests" "$artifacts"
