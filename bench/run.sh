#!/usr/bin/env bash
# Times the whole kuv process on a 4096 x 4096 image against `cat in > out`, and measures its
# peak memory on a short and a tall image. A benchmark, not a test: it never fails on a figure.
#
#   bash bench/run.sh              builds kuv (default build type) into build/bench and runs
#   KUV=/path/to/kuv bash bench/run.sh     times that binary instead
#   RUNS=10 WORK=/dev/shm/x bash bench/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-10}
work=${WORK:-/dev/shm/kuv-bench}

if ! command -v hyperfine >/dev/null || [ ! -x /usr/bin/time ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "install the Debian packages hyperfine and time (needs root)" >&2
    exit 1
  fi
  DEBIAN_FRONTEND=noninteractive timeout 600 apt-get update -q >/dev/null
  DEBIAN_FRONTEND=noninteractive timeout 600 apt-get install -y -q hyperfine time >/dev/null
fi

cmake -S . -B build/bench -G Ninja -DKUV_BENCH=ON -DKUV_TESTS=OFF >/dev/null
if [ -z "${KUV:-}" ]; then
  cmake --build build/bench --target kuv >/dev/null
fi
cmake --build build/bench --target make_image >/dev/null
kuv=$(realpath "${KUV:-build/bench/kuv}")
make_image=$(realpath build/bench/make_image)

mkdir -p "$work"
cp samples/laplace.opr samples/luma.mtx "$work"/
cd "$work"
make_picture() {  # make_picture NAME WIDTH HEIGHT
  [ -f "$1.q0" ] && [ "$(stat -c %s "$1.q0")" -eq $(($2 * $3 * 3)) ] || "$make_image" "$2" "$3" "$1.q0"
  printf '%d %d\r\n' "$2" "$3" >"$1.ipr"
}
make_picture in 4096 4096
make_picture short 4096 64
make_picture tall 4096 16384

# name | kuv options | the bar: "cat N" (at most N x cat) or "peer S" (at most S seconds)
operations=(
  "copy||cat 1.5"
  "gamma 2.2 on R, G, B|-g2.2|cat 2"
  "HSV round trip, S x 1.2|-as1.2|peer 0.186"
  "3 x 3 median of V|-z5|peer 0.229"
  "median after pre-smoothing|-z5 -f|median 1.3"
  "3 x 3 Laplacian of V|-olaplace|peer 0.249"
  "3 x 3 RGB matrix (luma)|-mluma|peer 0.103"
)

commands=("cat in.q0 > out.q0")
for operation in "${operations[@]}"; do
  IFS='|' read -r _ options _ <<<"$operation"
  commands+=("$kuv $options in out")
done
hyperfine --style basic --warmup 2 --runs "$runs" --export-csv times.csv "${commands[@]}" >hyperfine.log

# Median seconds of command N (0 is cat), from hyperfine's CSV in command order.
median() { awk -F, -v row=$(($1 + 2)) 'NR == row { print $4 }' times.csv; }
# Peak resident set of one run, in KiB.
peak() { /usr/bin/time -f %M "$kuv" $1 "$2" out 2>&1 >/dev/null | tail -1; }

cat_time=$(median 0)
median_time=$(median 4)
printf '\n%-28s %-10s %9s %8s  %-14s %9s %9s\n' operation options seconds "x cat" bar "RSS 64" "RSS 16384"
printf '%-28s %-10s %9.3f %8.2f\n' "cat in > out" "" "$cat_time" 1
index=1
for operation in "${operations[@]}"; do
  IFS='|' read -r name options bar <<<"$operation"
  seconds=$(median "$index")
  read -r kind limit <<<"$bar"
  case $kind in
    cat) verdict=$(awk -v s="$seconds" -v c="$cat_time" -v l="$limit" \
      'BEGIN { print (s <= l * c ? "met" : "missed") " (<= " l " x cat)" }') ;;
    peer) verdict=$(awk -v s="$seconds" -v l="$limit" \
      'BEGIN { print (s <= l ? "met" : "missed") " (<= " l " s)" }') ;;
    median) verdict=$(awk -v s="$seconds" -v m="$median_time" -v l="$limit" \
      'BEGIN { print (s <= l * m ? "met" : "missed") " (<= " l " x -z5)" }') ;;
  esac
  printf '%-28s %-10s %9.3f %8.2f  %-24s %7s K %7s K\n' "$name" "$options" "$seconds" \
    "$(awk -v s="$seconds" -v c="$cat_time" 'BEGIN { print s / c }')" "$verdict" \
    "$(peak "$options" short)" "$(peak "$options" tall)"
  index=$((index + 1))
done
echo "median of $runs runs each (hyperfine, $(hyperfine --version | cut -d' ' -f2)); images in $work"

# The same operations in other tools, only where they happen to be installed (approximate
# equivalents: their arithmetic differs from kuv's).
others=()
if command -v magick >/dev/null || convert -version 2>/dev/null | grep -q ImageMagick; then
  im=$(command -v magick || command -v convert)
  others+=("$im -size 4096x4096 -depth 8 rgb:in.q0 -gamma 0.4545 rgb:out-im.rgb"
    "$im -size 4096x4096 -depth 8 rgb:in.q0 -statistic Median 3x3 rgb:out-im.rgb")
fi
if command -v vips >/dev/null; then
  vips rawload in.q0 in.v 4096 4096 3 >/dev/null
  others+=("vips gamma in.v out-vips.v" "vips median in.v out-vips.v 3")
fi
if [ ${#others[@]} -gt 0 ]; then
  hyperfine --style basic --warmup 1 --runs "$runs" "${others[@]}"
fi
