#!/usr/bin/env bash
# The test command: the include layers, the format, clang-tidy, KUV built twice, with g++
# (warnings fatal) and with clang++ under AddressSanitizer and UndefinedBehaviorSanitizer, every
# test run in both, kuv-many over two ssh servers, the Windows build under Wine, and short fuzz
# runs. Each build has its own folder under build/. It ends with a line per step and one closing
# line, "summary: N passed, N failed, N skipped", counted over the tests of every build.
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

source tools/test-summary.sh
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

# kuv-many over two ssh servers on this machine, with the kuv just built where there is one.
many_machines() {
  local kuv=()
  [[ -x build/release/kuv ]] && kuv=("KUV=$PWD/build/release/kuv")
  env "${kuv[@]}" timeout 300 bash tools/test-many-machines.sh
}

every_step() {
  run_step layers -- bash tools/check-layers.sh
  run_step format -- check_format
  run_step clang-tidy -- timeout 1200 bash tools/tidy.sh
  run_step "g++ build and tests" build/release/ctest.xml -- release_tests
  run_step "kuv-many over two ssh servers" -- many_machines
  run_step "Windows build (MinGW-w64) and its tests under Wine" build/windows/ctest-cp932.xml \
    build/windows/ctest-cp1252.xml build/windows/host-comparison.xml -- \
    timeout 2400 bash tools/windows-tests.sh
  run_step "clang++ sanitizer build and tests" build/sanitize/ctest.xml -- sanitizer_tests
  # Every libFuzzer target briefly on its committed corpus, with a fixed seed: CI replays a prefix
  # of runs already made here, instead of new random ones.
  run_step fuzzing -- env KUV_FUZZ_SEED=1 timeout 1800 bash tools/fuzz.sh 25
}
run_steps every_step
