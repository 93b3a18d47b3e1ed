#!/usr/bin/env bash
# Times the studio's contact sheet of 10 procedures on a 4000 x 3000 picture in a real browser
# (headless chromium), from the page's request to every look drawn. A benchmark, not a test:
# it never fails on a figure.
#   bash bench/looks_browser.sh            SHEETS=101 bash bench/looks_browser.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh test  # chromium, chromedriver, selenium and the studio's libraries
source tools/build-folders.sh
configure_programs
cmake --build build/programs --target kuv-studio >/dev/null
/usr/bin/python3 bench/looks_browser_bench.py build/programs/kuv-studio samples "${SHEETS:-31}"
