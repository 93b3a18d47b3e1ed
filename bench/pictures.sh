#!/usr/bin/env bash
# Times kuv on a collection of small pictures, the usual work: one thousand 640 x 400 pictures
# with their .ipr, run one after the other by a shell loop and in parallel with xargs -P, each
# beside `cat` copying the same pictures in the same round; then the start of a run (a 1-pixel
# picture) beside cat and a C program that does nothing, and a copy and a gamma per picture
# beside the other tools that bench/run.sh times, where they are installed. A benchmark, not a
# test: it never fails on a figure, only when a run of kuv fails.
#
#   bash bench/pictures.sh                   builds kuv (g++, default build type) into build/bench
#   KUV=/path/to/kuv bash bench/pictures.sh  times that binary instead
#   ROUNDS=9 WORK=/dev/shm/x bash bench/pictures.sh
#   KEEP=1 bash bench/pictures.sh            keeps the pictures (about 770 MB) in WORK
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${ROUNDS:-5}
work=${WORK:-/dev/shm/kuv-pictures}
count=1000
peer_count=20  # the other tools are slower: a fiftieth of the pictures
jobs=$(nproc)

source tools/build-folders.sh
bench_prelude "$work"

# Everything the script makes is in these folders of WORK, removed at the end unless KEEP=1
# (and WORK too when the script made it); anything else in WORK is never touched.
folders=(in out-cat out-kuv out-peer tools)
clean_up() {
  if [ "${KEEP:-}" = 1 ]; then
    echo "pictures kept in $work"
    return
  fi
  (cd "$work" && rm -rf "${folders[@]}")
  if [ "$made_work" = yes ]; then
    rmdir "$work" 2>/dev/null || true
  fi
}
trap clean_up EXIT
samples=$PWD/samples
cd "$work"
mkdir -p "${folders[@]}"
# The support files of the operations timed per picture, found through KUVPATH.
cp "$samples/laplace.opr" "$samples/sepia.mtx" tools/

printf 'int main(void) { return 0; }\n' >tools/nothing.c
cc -O2 -o tools/nothing tools/nothing.c
nothing=$work/tools/nothing

# The pictures: the same pseudo-random pixels on every machine, each picture a file of its own.
names=()
for ((k = 0; k < count; ++k)); do
  names+=("$(printf 'pic%04d' "$k")")
done
if [ ! -f in/pic0000.q0 ] || [ "$(stat -c %s in/pic0000.q0)" -ne 768000 ]; then
  "$make_image" 640 400 in/pic0000.q0
fi
printf '640 400\r\n' >in/pic0000.ipr
for name in "${names[@]:1}"; do
  [ -f "in/$name.q0" ] || cp in/pic0000.q0 "in/$name.q0"
  cp in/pic0000.ipr "in/$name.ipr"
done
head -c 3 in/pic0000.q0 >in/one.q0
printf '1 1\r\n' >in/one.ipr

# Each way of working is one function on the names given; kuv's console goes to /dev/null,
# as in a batch job. cat copies the picture alone (kuv also reads its .ipr and copies it).
cat_each() {
  for name; do cat "in/$name.q0" >"out-cat/$name.q0"; done
}
kuv_each() {
  for name; do "$kuv" "in/$name" "out-kuv/$name" >/dev/null || return 1; done
}
kuv_gamma_each() {
  for name; do "$kuv" -g2.2 "in/$name" "out-peer/$name" >/dev/null || return 1; done
}
# kuv_options_each OPTIONS NAME...: an operation per picture (the options one word list).
kuv_options_each() {
  local options=$1
  shift
  # shellcheck disable=SC2086  # the options are words
  for name; do KUVPATH=tools "$kuv" $options "in/$name" "out-peer/$name" >/dev/null || return 1; done
}
kuv_hsv_each() { kuv_options_each "-as1.2" "$@"; }
kuv_median_each() { kuv_options_each "-z5" "$@"; }
kuv_smooth_each() { kuv_options_each "-z5 -f" "$@"; }
kuv_all_each() { kuv_options_each "-f -olaplace -w -msepia -as1.2" "$@"; }
cat_one() {
  for _; do cat in/one.q0 >out-cat/one.q0; done
}
kuv_one() {
  for _; do "$kuv" in/one out-kuv/one >/dev/null || return 1; done
}
nothing_each() {
  for _; do "$nothing"; done
}
im_copy_each() {
  for name; do "$im" -size 640x400 -depth 8 "rgb:in/$name.q0" "rgb:out-peer/$name.rgb"; done
}
im_gamma_each() {
  for name; do
    "$im" -size 640x400 -depth 8 "rgb:in/$name.q0" -gamma 0.4545 "rgb:out-peer/$name.rgb"
  done
}
vips_copy_each() {  # the raw picture read and written in vips' own format
  for name; do vips rawload "in/$name.q0" "out-peer/$name.v" 640 400 3; done
}
vips_gamma_each() {
  for name; do vips gamma "out-peer/$name.v" "out-peer/$name-gamma.v"; done
}
export kuv
export -f cat_each kuv_each
# The same in parallel: the names in batches of five, nproc workers at a time.
in_parallel() {  # in_parallel FUNCTION NAME...
  local function=$1
  shift
  printf '%s\n' "$@" | xargs -P "$jobs" -n 5 bash -c "$function \"\$@\"" "$function"
}
xargs_cat() { in_parallel cat_each "$@"; }
xargs_kuv() { in_parallel kuv_each "$@"; }

# The wall clock in microseconds, read without starting a process (bash 5).
now() { echo "${EPOCHREALTIME/./}"; }

# side_by_side TURN FIGURE:FUNCTION... -- NAME...: the functions take turns on each TURN names,
# so that each meets the same load of the machine; their times are summed into their figures.
side_by_side() {
  local turn=$1 figures=() functions=() totals=() at k start
  shift
  while [ "$1" != -- ]; do
    figures+=("${1%%:*}")
    functions+=("${1#*:}")
    shift
  done
  shift
  for k in "${!figures[@]}"; do totals[k]=0; done
  for ((at = 0; at < $#; at += turn)); do
    for k in "${!figures[@]}"; do
      start=$(now)
      if ! "${functions[k]}" "${@:at+1:turn}" >/dev/null 2>&1; then
        echo "failed: ${functions[k]}" >&2
        exit 1
      fi
      totals[k]=$((totals[k] + $(now) - start))
    done
  done
  for k in "${!figures[@]}"; do
    echo "${totals[k]} $#" >>"tools/${figures[k]}.times"
  done
}
peers=()
if command -v magick >/dev/null || convert -version 2>/dev/null | grep -q ImageMagick; then
  im=$(command -v magick || command -v convert)
  if im_copy_each pic0000 >/dev/null 2>&1; then peers+=(im); else echo "skipped: ImageMagick fails"; fi
fi
if command -v vips >/dev/null; then
  if vips_copy_each pic0000 >/dev/null 2>&1 && vips_gamma_each pic0000 >/dev/null 2>&1; then
    peers+=(vips)
  else
    echo "skipped: vips (rawload or gamma fails with this version)"
  fi
fi
few=("${names[@]:0:$peer_count}")

round() {
  side_by_side 100 loop-cat:cat_each loop-kuv:kuv_each -- "${names[@]}"
  # In parallel the load swings more: turns of 250 names, fifty batches for the workers.
  side_by_side 250 xargs-cat:xargs_cat xargs-kuv:xargs_kuv -- "${names[@]}"
  side_by_side 100 one-nothing:nothing_each one-cat:cat_one one-kuv:kuv_one -- "${names[@]}"
  local peer_figures=(few-cat:cat_each few-kuv:kuv_each few-kuv-gamma:kuv_gamma_each
    few-kuv-hsv:kuv_hsv_each few-kuv-median:kuv_median_each few-kuv-smooth:kuv_smooth_each
    few-kuv-all:kuv_all_each)
  for peer in "${peers[@]}"; do
    if [ "$peer" = im ]; then
      peer_figures+=(few-im:im_copy_each few-im-gamma:im_gamma_each)
    else
      peer_figures+=(few-vips:vips_copy_each few-vips-gamma:vips_gamma_each)
    fi
  done
  side_by_side 100 "${peer_figures[@]}" -- "${few[@]}"
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
rm -f tools/*.times
round  # a first round untimed: every later run writes over outputs of its own, caches warm
rm -f tools/*.times
for ((r = 0; r < rounds; ++r)); do
  round
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
cmp in/pic0000.q0 out-kuv/pic0000.q0

# Milliseconds per call of round R (1-based) of a figure, and their median over the rounds.
per_call() {  # per_call NAME ROUND
  awk -v r="$2" 'NR == r { printf "%.4f\n", $1 / 1000 / $2 }' "tools/$1.times"
}
median_of() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
median_ms() {  # median_ms NAME
  for ((r = 1; r <= rounds; ++r)); do per_call "$1" "$r"; done | median_of
}
# NAME's time over BASE's in the same round, one line a round.
ratios() {  # ratios NAME BASE
  for ((r = 1; r <= rounds; ++r)); do
    awk -v a="$(per_call "$1" "$r")" -v b="$(per_call "$2" "$r")" 'BEGIN { printf "%.3f\n", a / b }'
  done
}
row() {  # row LABEL NAME BASE [BAR]
  local ratio spread verdict=""
  ratio=$(ratios "$2" "$3" | median_of)
  # The lowest and highest of the rounds: how far one round may stray from the median.
  spread=$(ratios "$2" "$3" | sort -g | awk 'NR == 1 { low = $1 } END { printf "%.2f-%.2f", low, $1 }')
  if [ -n "${4:-}" ]; then
    verdict=$(awk -v x="$ratio" -v l="$4" 'BEGIN { printf "%s (<= %s x cat)", (x <= l ? "met" : "missed"), l }')
  fi
  printf '%-40s %8.3f ms %7.2f %10s  %s\n' "$1" "$(median_ms "$2")" "$ratio" "$spread" "$verdict"
}

echo
grep -m1 'model name' /proc/cpuinfo | sed 's/.*: /processor: /'
echo "cores: $jobs; load average (1, 5, 15 min) before: $load_before, after: $load_after"
echo "$count pictures of 640 x 400 with .ipr; median of $rounds rounds"
printf '%-40s %11s %7s %10s\n' "per picture" "time" "x cat" "rounds"
row "loop: cat in.q0 > out.q0" loop-cat loop-cat
row "loop: kuv in out" loop-kuv loop-cat 1.0
row "xargs -P $jobs: cat in.q0 > out.q0" xargs-cat xargs-cat
row "xargs -P $jobs: kuv in out" xargs-kuv xargs-cat 1.0
echo "start of a run: a 1-pixel picture, in the loop"
row "a C program that does nothing" one-nothing one-cat
row "cat one.q0 > out.q0" one-cat one-cat
row "kuv one out" one-kuv one-cat 1.0
row "kuv against the C program" one-kuv one-nothing
echo "beside the other tools, in the loop over $peer_count pictures"
row "cat in.q0 > out.q0" few-cat few-cat
row "kuv in out (copy)" few-kuv few-cat
row "kuv -g2.2 in out" few-kuv-gamma few-cat 1.0
row "kuv -as1.2 in out" few-kuv-hsv few-cat 1.0
row "kuv -z5 in out" few-kuv-median few-cat 1.0
row "kuv -z5 -f in out" few-kuv-smooth few-cat 1.0
row "kuv (all of them at once) in out" few-kuv-all few-cat 1.0
for peer in "${peers[@]}"; do
  if [ "$peer" = im ]; then
    row "ImageMagick: rgb to rgb (copy)" few-im few-cat
    row "ImageMagick: -gamma 0.4545" few-im-gamma few-cat
  else
    row "vips rawload (raw to .v)" few-vips few-cat
    row "vips gamma (.v to .v)" few-vips-gamma few-cat
  fi
done
echo "x cat: the median over the rounds of the time over cat's in the same round; rounds: the"
echo "lowest and highest of those"
