#!/usr/bin/env bash
# Times the whole kuv process on a 4096 x 4096 image against `cat in > out`, and measures its
# peak memory on a short and a tall image. A benchmark, not a test: it never fails on a figure.
#
#   bash bench/run.sh                   builds kuv (g++, default build type) into build/bench, runs
#   KUV=/path/to/kuv bash bench/run.sh  times that binary instead
#   RUNS=20 WORK=/dev/shm/x bash bench/run.sh
#   KEEP=1 bash bench/run.sh            keeps the images (about 600 MB) in WORK for the next run
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-10}
work=${WORK:-/dev/shm/kuv-bench}

source tools/build-folders.sh
bench_prelude "$work"

# What the script writes into WORK, removed at the end unless KEEP=1 (and WORK too when
# the script made it); anything else in WORK is never touched.
written=(laplace.opr luma.mtx sepia.mtx in.q0 in.ipr short.q0 short.ipr tall.q0 tall.ipr out.q0 out.ipr
  times.csv hyperfine.log out-im.rgb in.v out-vips.v)
clean_up() {
  if [ "${KEEP:-}" = 1 ]; then
    echo "images and hyperfine's figures kept in $work"
    return
  fi
  (cd "$work" && rm -f "${written[@]}")
  if [ "$made_work" = yes ]; then
    rmdir "$work" 2>/dev/null || true
  fi
}
trap clean_up EXIT
cp samples/laplace.opr samples/luma.mtx samples/sepia.mtx "$work"/
cd "$work"
make_picture() {  # make_picture NAME WIDTH HEIGHT: pseudo-random pixels and their header
  if [ ! -f "$1.q0" ] || [ "$(stat -c %s "$1.q0")" -ne $(($2 * $3 * 3)) ]; then
    "$make_image" "$2" "$3" "$1.q0"
  fi
  printf '%d %d\r\n' "$2" "$3" >"$1.ipr"
}
make_picture in 4096 4096
make_picture short 4096 64
make_picture tall 4096 16384

# name | kuv options | the bar: "cat N" (at most N x cat), "peer S" (at most S seconds) or
# "median N" (at most N x the median of V). Every operation, alone or all at once, is to cost
# at most 1.1 x cat.
operations=(
  "copy||cat 1.1"
  "gamma 2.2 on R, G, B|-g2.2|cat 1.1"
  "HSV round trip, S x 1.2|-as1.2|cat 1.1"
  "3 x 3 median of V|-z5|cat 1.1"
  "median after pre-smoothing|-z5 -f|cat 1.1"
  "3 x 3 Laplacian of V|-olaplace|cat 1.1"
  "3 x 3 RGB matrix (luma)|-mluma|cat 1.1"
  "all of them at once|-f -olaplace -w -msepia -as1.2|cat 1.1"
)

commands=("cat in.q0 > out.q0")
for operation in "${operations[@]}"; do
  IFS='|' read -r _ options _ <<<"$operation"
  commands+=("$kuv $options in out")
done
if ! hyperfine --style basic --warmup 3 --runs "$runs" --export-csv times.csv "${commands[@]}" \
  >hyperfine.log 2>&1; then
  cat hyperfine.log  # the log goes with WORK at the end
  exit 1
fi

# Median seconds of command N (0 is cat), from hyperfine's CSV in command order.
median() { awk -F, -v row=$(($1 + 2)) 'NR == row { print $4 }' times.csv; }
# Peak resident set of one run, in KiB.
peak() { /usr/bin/time -f %M "$kuv" $1 "$2" out 2>&1 >/dev/null | tail -1; }
# The verdict of one bar: "met (...)" or "missed (...)".
verdict() {  # verdict SECONDS KIND LIMIT
  awk -v s="$1" -v kind="$2" -v l="$3" -v c="$cat_time" -v m="$median_time" 'BEGIN {
    if (kind == "cat") { bar = l * c; text = "<= " l " x cat" }
    else if (kind == "peer") { bar = l; text = "<= " l " s" }
    else { bar = l * m; text = "<= " l " x -z5" }
    printf "%s (%s)", (s <= bar ? "met" : "missed"), text }'
}

cat_time=$(median 0)
median_time=$(median 4)
echo
grep -m1 'model name' /proc/cpuinfo | sed 's/.*: /processor: /'
for flag in avx2 avx512vbmi; do
  grep -qw "$flag" /proc/cpuinfo && echo "  has $flag" || echo "  lacks $flag"
done
printf '%-28s %-31s %8s %7s  %-22s %9s %10s\n' operation options seconds "x cat" bar \
  "RSS 64" "RSS 16384"
printf '%-28s %-31s %8.3f %7.2f\n' "cat in > out" "" "$cat_time" 1
index=1
for operation in "${operations[@]}"; do
  IFS='|' read -r name options bar <<<"$operation"
  seconds=$(median "$index")
  read -r kind limit <<<"$bar"
  printf '%-28s %-31s %8.3f %7.2f  %-22s %7s K %8s K\n' "$name" "$options" "$seconds" \
    "$(awk -v s="$seconds" -v c="$cat_time" 'BEGIN { print s / c }')" \
    "$(verdict "$seconds" "$kind" "$limit")" "$(peak "$options" short)" "$(peak "$options" tall)"
  index=$((index + 1))
done
echo "median wall time of $runs runs each ($(hyperfine --version)); RSS: peak resident set of"
echo "one run on 4096 x 64 and 4096 x 16384"

# The same operations in other tools, only where they are installed and have the operation
# (approximate equivalents: their arithmetic differs from kuv's). These runs are optional: a
# peer that fails is skipped with a note, and only kuv's runs above decide the exit status.
others=()
peer() {  # peer COMMAND: timed below when one run of it succeeds
  if sh -c "$1" >/dev/null 2>&1; then
    others+=("$1")
  else
    echo "skipped (fails with this version): $1"
  fi
}
if command -v magick >/dev/null || convert -version 2>/dev/null | grep -q ImageMagick; then
  im=$(command -v magick || command -v convert)
  peer "$im -size 4096x4096 -depth 8 rgb:in.q0 -gamma 0.4545 rgb:out-im.rgb"
  peer "$im -size 4096x4096 -depth 8 rgb:in.q0 -statistic Median 3x3 rgb:out-im.rgb"
fi
if command -v vips >/dev/null; then
  if vips rawload in.q0 in.v 4096 4096 3 >/dev/null 2>&1; then
    peer "vips gamma in.v out-vips.v"
    peer "vips median in.v out-vips.v 3"
  else
    echo "skipped: vips (rawload fails with this version)"
  fi
fi
if [ ${#others[@]} -gt 0 ]; then
  hyperfine --style basic --warmup 1 --runs "$runs" "${others[@]}" ||
    echo "note: the timing of the other tools failed; kuv's figures above stand"
fi
