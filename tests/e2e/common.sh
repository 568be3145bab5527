# Shared by the end-to-end scripts (sourced, after setting `name`, the prefix of their lines):
# a work folder of their own, the processes they start ended by id on every way out, the
# tally of checks, and bounded waits.
# shellcheck shell=bash disable=SC2317,SC2154
work=$(mktemp -d "/tmp/kirav-$name.XXXXXX")
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do
    # Give each a moment, then take it down for good.
    for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 2' INT TERM

passed=0
failed=0
pass() { passed=$((passed + 1)); echo "$name: ok: $*"; }
fail() { failed=$((failed + 1)); echo "$name: FAIL: $*" >&2; }
finish() {
  echo "$name: $passed passed, $failed failed"
  ((failed == 0))
  exit $?
}
# A step the rest cannot do without.
need() { "$@" || { fail "cannot go on: $*"; finish; }; }

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tenths=$1 i
  shift
  for ((i = 0; i < tenths; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
