#!/usr/bin/env bash
# Runs clang-tidy 14 (the checks in .clang-tidy) on every source file of the build, tests,
# fuzzers and benchmarks included, in build/tidy. The static analyzer (clang-analyzer-*) skips
# the test files: on GoogleTest's macros it takes some 40 s a file, several times the rest.
# A file that passed is not checked again until it, a header of ours or a .clang-tidy changes
# (build/tidy/passed/ holds the stamps).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/tidy
jobs=$(nproc)

source tools/build-folders.sh
configure_tidy
mkdir -p "$build/passed" "$build/logs"
shared=$(find . -path ./build -prune -o \( -name '*.h' -o -name .clang-tidy \) -print | sort |
  xargs cat | sha256sum | cut -c1-16)

pending=()
while IFS= read -r file; do
  stamp=$(sha256sum <"$file" | cut -c1-16)-$shared
  if [ ! -f "$build/passed/$stamp" ]; then
    pending+=("$file")
  fi
# Files the build writes (the page embedded as bytes) are not ours to tidy.
done < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$build/compile_commands.json" |
  grep -v "/$build/" | sort -u)

echo "${#pending[@]} file(s) to check"
check_one() {  # check_one FILE: names FILE, then clang-tidy's output only when it finds something
  local file=$1
  local log
  log="$build/logs/$(basename "$file").log"
  echo "clang-tidy: ${file#"$PWD"/}"
  local skip=()
  case $file in
    */tests/* | *_test.cc | */test_*) skip=(--checks=-clang-analyzer-*) ;;
  esac
  if clang-tidy-14 -p "$build" --quiet "${skip[@]}" "$file" >"$log" 2>&1; then
    touch "$build/passed/$(sha256sum <"$file" | cut -c1-16)-$shared"
  else
    grep -v -E '^[0-9]+ warnings? generated|^Suppressed|^Use -header-filter' "$log"
    return 1
  fi
}
export -f check_one
export build shared
if [ ${#pending[@]} -gt 0 ]; then
  printf '%s\0' "${pending[@]}" | xargs -0 -r -n 1 -P "$jobs" bash -c 'check_one "$1"' _
fi
