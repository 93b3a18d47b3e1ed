#!/usr/bin/env bash
# Times KUV Studio in a real browser (headless chromium): from a moved control to its pixels on
# the canvas, the median of many moves, on a 640 x 400 picture and on the visible part of a
# 4000 x 3000 picture at 1:1, with and without -f. A benchmark, not a test: it never fails on
# a figure. Then the pixel readout following the pointer a pixel a frame
# (bench/studio_readout_browser_bench.py).
#   bash bench/studio_browser.sh            MOVES=61 FRAMES=240 bash bench/studio_browser.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh test  # chromium, chromedriver, selenium and the studio's libraries
source tools/build-folders.sh
configure_programs
cmake --build build/programs --target kuv-studio >/dev/null
/usr/bin/python3 bench/studio_browser_bench.py build/programs/kuv-studio samples "${MOVES:-31}"
/usr/bin/python3 bench/studio_readout_browser_bench.py build/programs/kuv-studio samples "${FRAMES:-120}"
