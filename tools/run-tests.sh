#!/usr/bin/env bash
# The test command: the include layers, the format, clang-tidy, KUV built twice, with g++
# (warnings fatal) and with clang++ under AddressSanitizer and UndefinedBehaviorSanitizer, every
# test run in both, and short fuzz runs. Each build has its own folder under build/.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/build-folders.sh
bash tools/install-deps.sh test
jobs=$(nproc)

echo "== layers"
bash tools/check-layers.sh

echo "== format"
# .clang-format is written for clang-format 14; other majors lay out some lines differently.
format=clang-format-14
if ! "$format" --version | grep -q 'version 14\.'; then
  echo "$format is not clang-format 14: $("$format" --version)" >&2
  exit 1
fi
find src tests tools bench fuzz -name '*.cc' -o -name '*.h' | xargs "$format" --dry-run --Werror

echo "== clang-tidy"
timeout 1200 bash tools/tidy.sh

echo "== g++ build and tests"
configure_release
timeout 1200 cmake --build build/release -j "$jobs"
timeout 1200 ctest --test-dir build/release -j "$jobs" --output-on-failure

echo "== Windows build (MinGW-w64) and its tests under Wine"
timeout 2400 bash tools/windows-tests.sh

echo "== clang++ sanitizer build and tests"
configure_sanitize
timeout 1200 cmake --build build/sanitize -j "$jobs"
timeout 1800 ctest --test-dir build/sanitize -j "$jobs" --output-on-failure

# ---- fuzzing: every libFuzzer target briefly on its committed corpus ----
echo "== fuzzing"
# A fixed seed: CI replays a prefix of runs already made here, instead of new random ones.
KUV_FUZZ_SEED=1 timeout 1800 bash tools/fuzz.sh 25
