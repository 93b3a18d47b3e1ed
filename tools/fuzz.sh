#!/usr/bin/env bash
# Builds the libFuzzer targets (clang++, KUV_FUZZ=ON) and runs each for a bounded time on a
# scratch copy of its committed corpus, so that inputs found here never dirty the tree.
# Usage: tools/fuzz.sh [seconds per target, default 30] [target ...]  (default: every target)
# Crashes are kept under the build folder's fuzz-artifacts/; the run then fails.
# KUV_FUZZ_SEED fixes libFuzzer's seed (default: a new one each run), so that a short run
# replays a prefix of a longer one made with the same seed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh fuzz
seconds=${1:-30}
shift $(($# > 0 ? 1 : 0))
build=${KUV_FUZZ_BUILD:-build/fuzz}

source tools/build-folders.sh
configure_fuzz "$build"
timeout 1200 cmake --build "$build" --target fuzzers -j "$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for corpus in fuzz/corpus/*/; do
    targets+=("$(basename "$corpus")")
  done
fi

work=$(mktemp -d /tmp/kuv_fuzz_corpus_XXXXXX)
trap 'rm -rf "$work"' EXIT
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
failed=()
for target in "${targets[@]}"; do
  mkdir "$work/$target"
  cp fuzz/corpus/"$target"/* "$work/$target"/
  options=(-max_total_time="$seconds" -seed="${KUV_FUZZ_SEED:-0}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix="$artifacts/$target-")
  if [ -f "fuzz/$target.dict" ]; then
    options+=(-dict="fuzz/$target.dict")
  fi
  echo "== $target, $seconds s"
  if ! timeout $((seconds + 120)) "$build/$target" "${options[@]}" "$work/$target" \
      >"$work/$target.log" 2>&1; then
    failed+=("$target")
    tail -n 40 "$work/$target.log"
  fi
  grep -E '^Done' "$work/$target.log" || true
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs in $artifacts)"
  exit 1
fi
