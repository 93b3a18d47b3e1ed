#!/usr/bin/env bash
# The batch recipe of README.md ("Processing many images"), run as written on a folder of two
# good images and one that ends early: each good image gets its output and a PNG, the broken
# one gets no PNG. Exits 77 (skipped) without GNU parallel.
# Usage: readme_recipe_test.sh SOURCE-TREE KUV Q0PNG
set -uo pipefail
tree=$1
command -v parallel >/dev/null || { echo "GNU parallel is not installed"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin" "$scratch/photos"
ln -s "$2" "$scratch/bin/kuv"
ln -s "$3" "$scratch/bin/q0png"
ln -s "$tree/samples" "$scratch/samples"

# The indented lines of the section, up to its first table.
awk '/^## / { inside = ($0 == "## Processing many images") } inside && /^\| / { exit }
  inside && /^    / { print substr($0, 5) }' "$tree/README.md" >"$scratch/recipe.sh"
if ! grep -q q0png "$scratch/recipe.sh"; then
  echo "no recipe with q0png found in README.md:"
  cat "$scratch/recipe.sh"
  exit 1
fi

head -c $((30 * 20 * 3)) /dev/urandom >"$scratch/photos/one.q0"
printf '30 20\r\n' >"$scratch/photos/one.ipr"
cp "$tree/samples/chart.q0" "$tree/samples/chart.ipr" "$scratch/photos/"
# More than 640 x 400 pixels under a header that promises twice the lines: the part kuv leaves
# holds at least what a Q0 without a header is taken to be.
head -c $((640 * 410 * 3)) /dev/urandom >"$scratch/photos/broken.q0"
printf '640 800\r\n' >"$scratch/photos/broken.ipr"

(cd "$scratch" && PATH=$scratch/bin:$PATH HOME=$scratch bash recipe.sh) >"$scratch/log" 2>&1
failures=0
for name in one chart; do
  if ! [[ -s $scratch/warm/$name.q0 && -s $scratch/warm/$name.png ]]; then
    echo "FAIL: $name has no output or no PNG"
    failures=$((failures + 1))
  fi
done
if [[ -e $scratch/warm/broken.png ]]; then
  echo "FAIL: the recipe made a PNG of the broken image's failed output"
  failures=$((failures + 1))
fi
if ! grep -qx 'failed: photos/broken.q0' "$scratch/log"; then
  echo "FAIL: the loop did not name the broken image"
  failures=$((failures + 1))
fi
if [[ $failures -gt 0 ]]; then
  echo "--- the recipe:"
  cat "$scratch/recipe.sh"
  echo "--- what it printed:"
  cat "$scratch/log"
  ls -l "$scratch/warm"
  exit 1
fi
