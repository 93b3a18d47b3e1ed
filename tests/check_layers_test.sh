#!/usr/bin/env bash
# The layer check bites: on a scratch copy of the tree it passes with host headers and switches
# inside src/host/, and fails on each fault planted outside it (a host header, a host switch, a
# processor query, an include against the layers, a narrow name call where the Windows build
# makes file calls, the JSON library outside the studio server's edge), naming every planted
# line; the same calls pass in tests, in comments, in POSIX files, and std::remove as the
# algorithm.
# Usage: check_layers_test.sh [SOURCE TREE, default the one holding this script]
set -uo pipefail
source=${1:-$(cd "$(dirname "$0")/.." && pwd)}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
tree=$scratch/tree
mkdir "$tree"
cp -r "$source"/src "$source"/tests "$source"/fuzz "$source"/bench "$source"/tools "$tree"
failures=0

# plant FILE TEXT: appends TEXT (lines) to FILE in the copy; prints "FILE:LINE" of its first line.
plant() {
  local line
  line=$(($(wc -l <"$tree/$1") + 1))
  printf '%s\n' "$2" >>"$tree/$1"
  echo "$1:$line"
}

# Host headers and switches are at home in src/host/.
plant src/host/terminal_posix.cc $'#include <sys/stat.h>\n#ifdef _WIN32\n#endif' >/dev/null
plant src/host/file_replacement_posix.cc 'bool gone() { return std::remove(name.c_str()) == 0; }' >/dev/null
plant src/files/file_names_test.cc 'FILE* f = std::fopen("x", "rb");' >/dev/null
plant src/files/file_names.cc $'// fopen("x") is not called here\nauto e = std::remove(v.begin(), v.end(), 0);' >/dev/null
plant src/studio/studio_engine_test.cc '#include <nlohmann/json.hpp>' >/dev/null
if ! output=$(bash "$tree/tools/check-layers.sh" 2>&1); then
  echo "the clean copy fails the check:"
  echo "$output"
  failures=$((failures + 1))
fi

planted=(
  "$(plant src/colour/hsv.cc '#include <unistd.h>')"
  "$(plant src/main.cc $'#ifndef _WIN32\n#endif')"
  "$(plant tests/cli_test.cc $'#if defined(_WIN32) || defined(__APPLE__)\n#endif')"
  "$(plant fuzz/fuzz_support.cc '#  include <sys/resource.h>')"
  "$(plant bench/make_image.cc $'#ifdef __linux__\n#endif')"
  "$(plant tools/make_chart.cc '#include <windows.h>')"
  "$(plant src/files/file_names.cc 'bool wide() { return __builtin_cpu_supports("avx2"); }')"
  "$(plant src/colour/hsv_lines.cc '#include "host/host_kind.h"')"
  "$(plant src/files/text_reader.cc '#include "host/test_host.h"')"
  "$(plant src/files/output_file.cc '  std::remove(temporary_.c_str());')"
  "$(plant src/driver/run_driver.cc '  FILE* f = fopen(name.c_str(), "rb");')"
  "$(plant src/host/file_replacement_windows.cc 'bool moved() { return MoveFileExA(a, b, 0); }')"
  "$(plant src/host/test_host_windows.cc '  rename("a", "b");')"
  "$(plant src/studio/studio_engine.h '#include <nlohmann/json.hpp>')"
  "$(plant src/studio/studio_views.cc ' #  include <nlohmann/json_fwd.hpp>')"
)
if output=$(bash "$tree/tools/check-layers.sh" 2>&1); then
  echo "the check passes a copy with faults planted"
  failures=$((failures + 1))
fi
for place in "${planted[@]}"; do
  if ! grep -q "^$place: " <<<"$output"; then
    echo "no fault reported at $place"
    failures=$((failures + 1))
  fi
done
if [ "$failures" -gt 0 ]; then
  echo "--- the check said:"
  echo "$output"
  exit 1
fi
