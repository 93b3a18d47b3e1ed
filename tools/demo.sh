#!/usr/bin/env bash
# Builds kuv and runs it on the sample chart: a warm look, written to out/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_CXX_COMPILER=g++ >/dev/null
cmake --build build/release --target kuv
mkdir -p out
./build/release/kuv -ar1.1 -ab0.9 samples/chart out/chart-warm
