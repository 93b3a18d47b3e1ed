#!/usr/bin/env bash
# The test command: the include layers, the format, clang-tidy, KUV built twice, with g++
# (warnings fatal) and with clang++ under AddressSanitizer and UndefinedBehaviorSanitizer, every
# test run in both, the Windows build under Wine, and short fuzz runs. Each build has its own
# folder under build/. It ends with a line per step and one closing line,
# "summary: N passed, N failed, N skipped", counted over the tests of every build.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/build-folders.sh
bash tools/install-deps.sh test
jobs=$(nproc)

# The test results of each build, as ctest and GoogleTest write them (JUnit XML); removed
# first, so that only this run's results are counted.
reports=(build/release/ctest.xml build/windows/ctest-cp932.xml build/windows/ctest-cp1252.xml
  build/windows/host-comparison.xml build/sanitize/ctest.xml)
rm -f "${reports[@]}"

# Prints "TESTS FAILURES SKIPPED" of one report, then each skip's reason, one a line.
read_report() {  # FILE
  awk '
    !counted && /<testsuites? / { suite = 1 }
    suite && !counted && match($0, /tests="[0-9]+"/) { tests = substr($0, RSTART + 7, RLENGTH - 8) }
    suite && !counted && match($0, /failures="[0-9]+"/) { failures = substr($0, RSTART + 10, RLENGTH - 11) }
    suite && !counted && />/ { counted = 1 }
    /<skipped/ { skipped++ }
    reason_next { reasons[$0]++; reason_next = 0 }
    /: Skipped$/ { reason_next = 1 }
    END {
      print tests + 0, failures + 0, skipped + 0
      for (reason in reasons) print reasons[reason] " skipped: " reason
    }' "$1"
}

passed=0
failed=0
skipped=0
lines=()
step=''
# Adds the reports of the step just run to the totals and notes its line.
tally() {  # STATUS REPORT...
  local status=$1 report tests failures skips counts='' reason
  shift
  local step_tests=0 step_failures=0 step_skips=0 reasons=()
  for report in "$@"; do
    [[ -f $report ]] || continue
    {
      read -r tests failures skips
      while IFS= read -r reason; do
        reasons+=("  $reason (${report%/*})")
      done
    } < <(read_report "$report")
    step_tests=$((step_tests + tests))
    step_failures=$((step_failures + failures))
    step_skips=$((step_skips + skips))
  done
  if [[ $status -ne 0 && $step_failures -eq 0 ]]; then
    step_failures=1  # a step that failed outside its tests counts as one failure
  fi
  if [[ $# -gt 0 ]]; then
    counts=" ($((step_tests - step_failures - step_skips)) passed, $step_failures failed, $step_skips skipped)"
  fi
  passed=$((passed + step_tests - step_failures - step_skips))
  failed=$((failed + step_failures))
  skipped=$((skipped + step_skips))
  lines+=("$step: $([[ $status -eq 0 ]] && echo passed || echo FAILED)$counts" "${reasons[@]}")
}
# Runs one step: NAME, the reports its tests write (up to "--"), then the command. The command
# runs where errors do not end the script, so the functions below chain their commands.
run_step() {  # NAME REPORT... -- COMMAND...
  step=$1
  shift
  local step_reports=()
  while [[ $1 != -- ]]; do
    step_reports+=("$1")
    shift
  done
  shift
  echo "== $step"
  local status=0
  "$@" || status=$?
  tally "$status" "${step_reports[@]}"
  if [[ $status -ne 0 ]]; then
    exit "$status"
  fi
}
closing() {
  echo "== summary"
  printf '%s\n' "${lines[@]}"
  echo "summary: $passed passed, $failed failed, $skipped skipped"
}
trap closing EXIT

check_format() {
  # .clang-format is written for clang-format 14; other majors lay out some lines differently.
  local format=clang-format-14
  if ! "$format" --version | grep -q 'version 14\.'; then
    echo "$format is not clang-format 14: $("$format" --version)" >&2
    return 1
  fi
  find src tests tools bench fuzz -name '*.cc' -o -name '*.h' | xargs "$format" --dry-run --Werror
}

release_tests() {
  configure_release &&
    timeout 1200 cmake --build build/release -j "$jobs" &&
    timeout 1200 ctest --test-dir build/release -j "$jobs" --output-on-failure \
      --output-junit "$PWD/build/release/ctest.xml"
}

sanitizer_tests() {
  configure_sanitize &&
    timeout 1200 cmake --build build/sanitize -j "$jobs" &&
    timeout 1800 ctest --test-dir build/sanitize -j "$jobs" --output-on-failure \
      --output-junit "$PWD/build/sanitize/ctest.xml"
}

run_step layers -- bash tools/check-layers.sh
run_step format -- check_format
run_step clang-tidy -- timeout 1200 bash tools/tidy.sh
run_step "g++ build and tests" build/release/ctest.xml -- release_tests
run_step "Windows build (MinGW-w64) and its tests under Wine" build/windows/ctest-cp932.xml \
  build/windows/ctest-cp1252.xml build/windows/host-comparison.xml -- \
  timeout 2400 bash tools/windows-tests.sh
run_step "clang++ sanitizer build and tests" build/sanitize/ctest.xml -- sanitizer_tests
# Every libFuzzer target briefly on its committed corpus, with a fixed seed: CI replays a prefix
# of runs already made here, instead of new random ones.
run_step fuzzing -- env KUV_FUZZ_SEED=1 timeout 1800 bash tools/fuzz.sh 25
