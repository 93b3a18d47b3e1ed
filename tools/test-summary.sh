# shellcheck shell=bash
# The closing summary of the test command: one line per planned step (passed, FAILED, skipped
# or not run, with the counts of the JUnit reports its tests wrote), each skip's reason, and the
# line "summary: N passed, N failed, N skipped" over every step. Sourced by tools/run-tests.sh,
# which sets "trap closing EXIT" and then calls run_steps.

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

summary_steps=()  # every step, in the order it runs; one never tallied is "not run"
declare -A summary_lines=()
summary_passed=0
summary_failed=0
summary_skipped=0

# Adds the reports of step NAME, which ended with STATUS, to the totals and notes its lines. A
# report that is missing (the step ended before its tests ran) counts nothing; a step that
# failed with no failed test in its reports counts as one failure, so the totals still show it.
tally() {  # NAME STATUS REPORT...
  local name=$1 status=$2 report tests failures skips counts='' reason
  shift 2
  local step_tests=0 step_failures=0 step_skips=0 step_passed lines found=0
  local reasons=()
  for report in "$@"; do
    [[ -f $report ]] || continue
    found=$((found + 1))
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
  step_passed=$((step_tests - step_failures - step_skips))
  ((step_passed >= 0)) || step_passed=0  # a malformed report must not take from the others
  if [[ $found -gt 0 ]]; then
    counts=" ($step_passed passed, $step_failures failed, $step_skips skipped)"
  fi
  if [[ $status -ne 0 && $step_failures -eq 0 ]]; then
    step_failures=1
  fi
  summary_passed=$((summary_passed + step_passed))
  summary_failed=$((summary_failed + step_failures))
  summary_skipped=$((summary_skipped + step_skips))
  lines="$name: $([[ $status -eq 0 ]] && echo passed || echo FAILED)$counts"
  for reason in "${reasons[@]}"; do
    lines+=$'\n'$reason
  done
  summary_lines[$name]=$lines
}

print_summary() {
  local step
  for step in "${summary_steps[@]}"; do
    printf '%s\n' "${summary_lines[$step]-$step: not run}"
  done
  echo "summary: $summary_passed passed, $summary_failed failed, $summary_skipped skipped"
}

# Runs the steps that FUNCTION lists with run_step, one after the other. A failed step does not
# stop the others: one run shows every fault (a format slip hides no failing test). A first
# pass only notes the names, so the summary can list those that never ran.
run_steps() {  # FUNCTION
  summary_planning=1
  "$1"
  summary_planning=0
  "$1"
}
summary_planning=0
summary_step=''
summary_step_reports=()
summary_first_failure=0
# One step: NAME, the reports its tests write (up to "--"), then the command. The command runs
# where errors do not end the script, so a step chains its commands with &&.
run_step() {  # NAME REPORT... -- COMMAND...
  if [[ $summary_planning -eq 1 ]]; then
    summary_steps+=("$1")
    return
  fi
  summary_step=$1
  shift
  summary_step_reports=()
  while [[ $1 != -- ]]; do
    summary_step_reports+=("$1")
    shift
  done
  shift
  echo "== $summary_step"
  local status=0
  "$@" || status=$?
  if [[ $status -eq 77 ]]; then
    # 77: the step found that it can't run here (as CTest's SKIP_RETURN_CODE is used).
    summary_lines[$summary_step]="$summary_step: skipped"
    summary_skipped=$((summary_skipped + 1))
    summary_step=''
    return
  fi
  tally "$summary_step" "$status" "${summary_step_reports[@]}"
  summary_step=''
  if [[ $status -ne 0 && $summary_first_failure -eq 0 ]]; then
    summary_first_failure=$status
  fi
}
# The EXIT trap: the summary, then the exit status of the first failed step (or the script's
# own, when it ended early). A step cut short by a signal counts as failed.
closing() {
  local status=$?
  [[ -z $summary_step ]] || tally "$summary_step" 1 "${summary_step_reports[@]}"
  echo "== summary"
  print_summary
  [[ $status -ne 0 ]] || status=$summary_first_failure
  exit "$status"
}
