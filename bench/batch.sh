#!/usr/bin/env bash
# Times the studio's Apply to all on one thousand 640 x 400 pictures with their .ipr beside a
# shell loop of kuv over the same pictures, in the same round, for a few looks, and prints the
# median of each and their ratio. A benchmark, not a test: it never fails on a figure, only when
# a picture was not written.
#
#   bash bench/batch.sh                  ROUNDS=9 WORK=/dev/shm/x bash bench/batch.sh
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${ROUNDS:-5}
work=${WORK:-/dev/shm/kuv-batch}
count=1000

source tools/build-folders.sh
bench_prelude "$work"
cmake --build build/bench --target batch_bench >/dev/null
batch_bench=$(realpath build/bench/batch_bench)

folders=(in)
clean_up() {
  (cd "$work" && rm -rf "${folders[@]}")
  if [ "$made_work" = yes ]; then
    rmdir "$work" 2>/dev/null || true
  fi
}
trap clean_up EXIT
samples=$PWD/samples
cd "$work"
mkdir -p in
cp "$samples/KUV.PRC" "$samples/warm.tbl" "$samples/vivid.mtx" in/
"$make_image" 640 400 in/pic0000.q0
printf '640 400\r\n' >in/pic0000.ipr
for ((k = 1; k < count; ++k)); do
  name=$(printf 'pic%04d' "$k")
  cp in/pic0000.q0 "in/$name.q0"
  cp in/pic0000.ipr "in/$name.ipr"
done
cd in

seconds() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "Apply to all on $count pictures of 640 x 400, the median of $rounds rounds ($(uptime | sed 's/.*load/load/'))"
printf '%-22s %10s %10s %7s\n' look 'shell loop' studio ratio
for look in "" "-pWARM" "-gv1.2" "-pVIVID -z5"; do
  : >loop.times
  : >studio.times
  for ((round = 0; round < rounds; ++round)); do
    rm -rf out-loop out-studio
    mkdir out-loop
    began=$(seconds)
    for image in pic*.q0; do
      # shellcheck disable=SC2086  # the look's words, split
      "$kuv" $look "$image" "out-loop/$image" >/dev/null || echo "failed: $image"
    done
    ended=$(seconds)
    awk -v a="$began" -v b="$ended" 'BEGIN { printf "%.3f\n", b - a }' >>loop.times
    # shellcheck disable=SC2086
    "$batch_bench" out-studio $look | cut -d' ' -f1 >>studio.times
    cmp -s out-loop/pic0999.q0 out-studio/pic0999.q0 || { echo "different bytes for $look"; exit 1; }
  done
  loop=$(median <loop.times)
  studio=$(median <studio.times)
  printf '%-22s %9.2fs %9.2fs %7.2f\n' "${look:-(none)}" "$loop" "$studio" "$(awk -v a="$studio" -v b="$loop" 'BEGIN { print a / b }')"
done
rm -rf out-loop out-studio loop.times studio.times
