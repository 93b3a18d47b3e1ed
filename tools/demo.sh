#!/usr/bin/env bash
# Builds kuv and q0png and shows the sample chart before and after a few looks
# of samples/KUV.PRC, as PNGs in out/ (out/chart.png, out/chart-warm.png, ...).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/make-pictures.sh out WARM SEPIA POSTER SOFT
echo "pictures:" out/*.png
