#!/usr/bin/env bash
# Times kuv-studio.exe under Wine in a real browser beside the Linux kuv-studio: the same
# figures as bench/studio_browser.sh (from a moved control to its pixels on the canvas), first
# for the Linux program, then for the Windows one. A benchmark, not a test: it never fails on a
# figure. Wine adds its own costs (its sockets and file calls go through wineserver), so real
# Windows may differ either way.
#   bash bench/studio_windows.sh            MOVES=61 bash bench/studio_windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh test
bash tools/install-deps.sh windows
source tools/build-folders.sh
configure_programs
cmake --build build/programs --target kuv-studio >/dev/null
bash tools/mingw-libpng.sh
bash tools/mingw-httplib.sh
configure_windows
cmake --build build/windows --target kuv-studio >/dev/null

wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
export WINEDEBUG=-all
export WINEPREFIX="${WINEPREFIX:-/tmp/kuv-wine-$(pwd -P | sha256sum | cut -c1-8)}"
# shellcheck disable=SC2174  # the prefix itself is the folder that must be ours alone
mkdir -p -m 700 "$WINEPREFIX"
timeout 60 "$wineserver" -p
scratch=$(mktemp -d)
trap 'timeout 60 "$wineserver" -k || true; rm -rf "$scratch"' EXIT
timeout 300 "$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true
# The browser half starts a studio by one path.
printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$wine" "$PWD/build/windows/kuv-studio.exe" \
  >"$scratch/kuv-studio"
chmod +x "$scratch/kuv-studio"

echo "== Linux: build/programs/kuv-studio"
/usr/bin/python3 bench/studio_browser_bench.py build/programs/kuv-studio samples "${MOVES:-31}"
echo "== Windows, under Wine: build/windows/kuv-studio.exe"
/usr/bin/python3 bench/studio_browser_bench.py "$scratch/kuv-studio" samples "${MOVES:-31}"
