#!/usr/bin/env bash
# Builds kuv and q0png and shows the sample chart before and after a few looks
# of samples/KUV.PRC, as PNGs in out/ (out/chart.png, out/chart-warm.png, ...).
# Then builds kuv-studio and says how to tune a look on the chart in the browser.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/make-pictures.sh out WARM SEPIA POSTER SOFT
echo "pictures:" out/*.png

# The studio works on a copy, so that saving a procedure leaves samples/ as it is.
source tools/build-folders.sh
configure_programs
if cmake --build build/programs --target kuv-studio >/dev/null 2>&1; then
  mkdir -p out/studio
  cp -n samples/* out/studio/  # keeps a look saved there before
  echo "to tune a look in the browser (Ctrl-C ends it):"
  echo "  cd out/studio && ../../build/programs/kuv-studio chart --open"
else
  echo "kuv-studio was not built (it needs libcpp-httplib-dev and nlohmann-json3-dev)"
fi
