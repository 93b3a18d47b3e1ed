#!/usr/bin/env bash
# Cross-builds kuv.exe and its tests with MinGW-w64, checks the programs, and runs the
# tests under Wine: the unit and whole-program tests with code page 932 (as on a Japanese
# Windows), the code-page tests again with a single-byte code page, and the comparison of
# kuv.exe with the Linux kuv of build/release. The results are also written as JUnit XML in
# build/windows (ctest-cp932.xml, ctest-cp1252.xml, host-comparison.xml).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/build-folders.sh
bash tools/install-deps.sh windows
jobs=$(nproc)
build=build/windows
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
export WINEDEBUG=-all
# Wine makes each name a Linux path through the prefix (PREFIX/dosdevices/z:/...), which may
# not pass 4,096 bytes: the tests' names of 4,000 characters fit only under a short prefix, so
# it is kept in /tmp, one for each clone, rather than in the clone, wherever that lies.
clone_key=$(pwd -P | sha256sum | cut -c1-8)
export WINEPREFIX="${WINEPREFIX:-/tmp/kuv-wine-$clone_key}"

# One server for every run, kept until the end: otherwise each run starts it and its
# helper processes again, and those hold the run's output pipe open for seconds. The
# first start also makes the prefix, which takes a while.
# shellcheck disable=SC2174  # the prefix itself is the folder that must be ours alone
mkdir -p -m 700 "$WINEPREFIX"
timeout 60 "$wineserver" -p
trap 'timeout 60 "$wineserver" -k || true' EXIT
timeout 300 "$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true

# libpng for q0png.exe, from Debian's source package.
bash tools/mingw-libpng.sh
# cpp-httplib for kuv-studio.exe, from Debian's source package.
bash tools/mingw-httplib.sh
configure_windows
timeout 1200 cmake --build "$build" -j "$jobs"

# Linked statically: nothing but system DLLs beside the programs. And no aligned 32- or
# 64-byte vector moves, which fault on a stack that Windows aligns to 16 bytes only.
for program in "$build"/*.exe; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$program" | awk '/DLL Name/ {print $3}' | sort -u)
  others=$(echo "$dlls" | grep -viE '^(kernel32|msvcrt|ucrtbase|advapi32|user32|ws2_32|bcrypt|shell32|ole32)\.dll$' || true)
  if [ -n "$others" ]; then
    echo "$program needs DLLs beside it: $others" >&2
    exit 1
  fi
  if x86_64-w64-mingw32-objdump -d --no-show-raw-insn "$program" |
      grep -qE 'vmov(dqa|dqa32|dqa64|aps|apd)\s.*%[yz]mm'; then
    echo "$program has aligned 32- or 64-byte vector moves" >&2
    exit 1
  fi
done

# Code page 932 comes from a Japanese locale; Wine reads it from LANG, so one is made here.
locales="$PWD/$build/locales"
if [ ! -d "$locales/ja_JP.UTF-8" ]; then
  mkdir -p "$locales"
  localedef -i ja_JP -f UTF-8 "$locales/ja_JP.UTF-8" >/dev/null 2>&1 || true
fi
test -d "$locales/ja_JP.UTF-8" || { echo "no ja_JP.UTF-8 locale (Debian: locales)" >&2; exit 1; }
echo "-- code page 932"
# Under load Wine now and then starts a test program that ends at once without a line of
# output; such a test gets one more start. A test that fails twice fails the run.
LOCPATH="$locales" LANG=ja_JP.UTF-8 LC_ALL='' \
  timeout 900 ctest --test-dir "$build" -j "$jobs" --output-on-failure --repeat until-pass:2 \
  --output-junit "$PWD/$build/ctest-cp932.xml"
echo "-- code page 1252"
LANG=C.UTF-8 LC_ALL='' timeout 300 ctest --test-dir "$build" -j "$jobs" --output-on-failure \
  --repeat until-pass:2 -R 'CodePage' --output-junit "$PWD/$build/ctest-cp1252.xml"

echo "-- the Japanese help on a console"
# script gives Wine a terminal, which it makes the program's console: the help must reach it
# as characters (the terminal shows them in UTF-8), not as Shift-JIS bytes.
help=$(cd "$build" && timeout 120 script -qc "$wine kuv.exe" /dev/null </dev/null || true)
if ! LC_ALL=C grep -q '例:' <<<"$help" || LC_ALL=C grep -q $'\x97\xe1' <<<"$help"; then
  echo "the Japanese help did not reach the console as text" >&2
  exit 1
fi

echo "-- kuv.exe and q0png.exe against the Linux kuv and q0png"
configure_release
timeout 1200 cmake --build build/release --target kuv cli_tests q0png
KUV_WINDOWS_COMMAND="$wine $PWD/$build/kuv.exe" Q0PNG_WINDOWS_COMMAND="$wine $PWD/$build/q0png.exe" \
  timeout 900 \
  build/release/cli_tests --gtest_filter='HostComparisonTest.*' --gtest_brief=1 \
  --gtest_output="xml:$PWD/$build/host-comparison.xml"

echo "-- the Windows zip"
(cd "$build" && timeout 300 cpack -G ZIP >/dev/null)
timeout 600 bash tests/windows_zip_test.sh "$(ls "$PWD/$build"/kuv-*-windows-x86_64.zip)" \
  "$wine" "$PWD/build/release/q0png" "$PWD/samples"
