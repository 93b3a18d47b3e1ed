#!/usr/bin/env bash
# Times kuv-lut's exports and gives the peak memory of each: Hald pictures of level 16 and .cube
# tables of 33, 65 and 256, for looks with and without HSV. The median of RUNS runs (default
# 5). A benchmark, not a test: it never fails on a figure.
#   bash bench/lut.sh            RUNS=9 bash bench/lut.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh bench
source tools/build-folders.sh
configure_bench
cmake --build build/bench --target kuv-lut >/dev/null
lut=$(realpath build/bench/kuv-lut)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KUVPATH=$PWD/samples
runs=${RUNS:-5}

# median WORD...: "seconds s, peak KiB" of the export, over the runs.
median() {
  local run
  for ((run = 0; run < runs; run++)); do
    (cd "$work" && /usr/bin/time -f '%e %M' "$lut" "$@" 2>&1 >/dev/null | tail -1)
  done | sort -n | awk '{ line[NR] = $0 } END { split(line[int((NR + 1) / 2)], m, " ");
    printf "%s s, peak %s KiB", m[1], m[2] }'
}

for look in "" "-pSEPIA" "-pVIVID"; do
  # shellcheck disable=SC2086  # a look is several words, or none
  echo "Hald level 16 ${look:-(identity)}: $(median $look t.png)"
done
for size in 33 65 256; do
  echo ".cube $size -pVIVID: $(median -pVIVID --size "$size" t.cube)"
done
