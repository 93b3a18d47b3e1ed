#!/usr/bin/env bash
# The test command's summary, on fake steps and reports: every step gets its line (passed,
# FAILED, skipped, not run), a failed step stops none of the others, the counts are never
# negative, and the exit status is the first failure's. Usage: test_summary_test.sh [SOURCE TREE]
set -uo pipefail
source_tree=${1:-$(cd "$(dirname "$0")/.." && pwd)}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
failures=0

# report FILE TESTS FAILURES [SKIP-REASON...]: a JUnit report as ctest writes it.
report() {
  local file=$1 tests=$2 fails=$3 reason
  shift 3
  mkdir -p "${file%/*}"
  {
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<testsuite name="Linux-g++"\n'
    printf '\ttests="%s"\n\tfailures="%s"\n\tdisabled="0"\n\tskipped="%s"\n\t>\n' "$tests" "$fails" $#
    for reason in "$@"; do
      printf '\t<testcase name="s" status="notrun">\n\t\t<skipped message="s"/>\n'
      printf '\t\t<system-out>x_test.cc:9: Skipped\n%s\n</system-out>\n\t</testcase>\n' "$reason"
    done
    printf '</testsuite>\n'
  } >"$file"
}

# check NAME EXPECTED-STATUS EXPECTED-OUTPUT SCRIPT: runs SCRIPT (which defines every_step)
# as the test command does and compares its whole output and exit status.
check() {
  local name=$1 expected_status=$2 expected=$3 output status
  output=$(bash -c "set -euo pipefail; source '$source_tree/tools/test-summary.sh'
    trap closing EXIT; $4; run_steps every_step" 2>&1)
  status=$?
  if [[ $output != "$expected" || $status -ne $expected_status ]]; then
    printf 'FAIL %s: status %s (expected %s), output:\n%s\n--- expected:\n%s\n' "$name" \
      "$status" "$expected_status" "$output" "$expected"
    failures=$((failures + 1))
  fi
}

report build/ctest.xml 5 1 "no terminal here"
report later/ctest.xml 3 0
report odd/ctest.xml 1 2
check "failed steps" 3 "== layers
== format
== build
== windows
== odd
== later
== summary
layers: passed
format: FAILED
build: FAILED (3 passed, 1 failed, 1 skipped)
  1 skipped: no terminal here (build)
windows: FAILED
odd: passed (0 passed, 2 failed, 0 skipped)
later: passed (3 passed, 0 failed, 0 skipped)
summary: 6 passed, 5 failed, 1 skipped" '
  every_step() {
    run_step layers -- true
    run_step format -- sh -c "exit 3"
    run_step build build/ctest.xml -- false
    run_step windows missing/ctest.xml -- sh -c "exit 2"
    run_step odd odd/ctest.xml -- true
    run_step later later/ctest.xml -- true
  }'

# A signal ends the run in its second step: that step failed, the third never ran.
check "a stopped run" 143 "== first
== second
== summary
first: passed (3 passed, 0 failed, 0 skipped)
second: FAILED
third: not run
summary: 3 passed, 1 failed, 0 skipped" '
  every_step() {
    run_step first later/ctest.xml -- true
    run_step second -- kill -TERM $$
    run_step third -- true
  }'

# 77: a step that can't run here is skipped, not failed.
check "passed and skipped" 0 "== only
== elsewhere
== summary
only: passed (3 passed, 0 failed, 0 skipped)
elsewhere: skipped
summary: 3 passed, 0 failed, 1 skipped" '
  every_step() {
    run_step only later/ctest.xml -- true
    run_step elsewhere -- sh -c "exit 77"
  }'

exit $((failures > 0))
