#!/usr/bin/env bash
# Times the studio's previews (bench/studio_bench.cc) and gives the peak memory of the whole
# run, 4096 x 4096 picture included, each render beside a run of kuv itself on the same pixels.
# A benchmark, not a test: it never fails on a figure.
#   bash bench/studio.sh            RUNS=101 bash bench/studio.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh bench
source tools/build-folders.sh
configure_bench
cmake --build build/bench --target studio_bench kuv >/dev/null
/usr/bin/time -v build/bench/studio_bench samples "${RUNS:-31}" 2>build/bench/studio_time.txt
sed -n 's/^\tMaximum resident set size (kbytes): \(.*\)/peak memory: \1 KiB/p' \
  build/bench/studio_time.txt
