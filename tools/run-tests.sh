#!/usr/bin/env bash
# Builds KUV twice, with g++ (warnings fatal) and with clang++ under
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test in both.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs=$(nproc)

echo "== layers"
bash tools/check-layers.sh

echo "== format"
find src tests tools $(ls -d bench fuzz 2>/dev/null) -name '*.cc' -o -name '*.h' | xargs clang-format --dry-run --Werror

echo "== g++ build and tests"
cmake -S . -B build/release -G Ninja -DCMAKE_CXX_COMPILER=g++ -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
timeout 1200 cmake --build build/release -j "$jobs"
timeout 1200 ctest --test-dir build/release -j "$jobs" --output-on-failure

echo "== clang++ sanitizer build and tests"
cmake -S . -B build/sanitize -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DKUV_SANITIZE=ON \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
timeout 1200 cmake --build build/sanitize -j "$jobs"
timeout 1800 ctest --test-dir build/sanitize -j "$jobs" --output-on-failure

# ---- fuzzing: every libFuzzer target briefly on its committed corpus ----
echo "== fuzzing"
# A fixed seed: CI replays a prefix of runs already made here, instead of new random ones.
KUV_FUZZ_SEED=1 timeout 1800 bash tools/fuzz.sh 25
