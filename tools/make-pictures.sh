#!/usr/bin/env bash
# Builds kuv and q0png, then writes the sample chart as a PNG, before and after
# looks (procedures of samples/KUV.PRC), into a folder:
#   tools/make-pictures.sh [FOLDER [LOOK...]]
# Defaults: docs/, and WARM PASTEL POSTER SEPIA VIVID SOFT EDGES.
# FOLDER/chart.png is the chart as it is, FOLDER/chart-look.png each look.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-docs}
looks=("${@:2}")
if [ ${#looks[@]} -eq 0 ]; then
  looks=(WARM PASTEL POSTER SEPIA VIVID SOFT EDGES)
fi

bash tools/install-deps.sh demo
source tools/build-folders.sh
configure_programs
cmake --build build/programs --target kuv q0png
bin=$PWD/build/programs
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$folder"

"$bin/q0png" samples/chart "$folder/chart"
for look in "${looks[@]}"; do
  name=chart-$(printf '%s' "$look" | tr '[:upper:]' '[:lower:]')
  # The procedures name their tables, matrices and operators without a folder.
  KUVPATH=$PWD/samples "$bin/kuv" "-p$look" samples/chart "$work/$name"
  "$bin/q0png" "$work/$name" "$folder/$name"
done
