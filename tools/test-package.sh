#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian, installs it with apt-get, runs a look of
# the installed samples in an empty folder, then purges it and checks that nothing is left.
# Needs root (apt-get, dpkg), and refuses to run when a kuv package is installed already.
# Usage: bash tools/test-package.sh [--build-only]    (--build-only: build and lintian, no root)
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
build=$source/build/package

bash tools/install-deps.sh package

echo "== package build"
source tools/build-folders.sh
configure_package
timeout 1200 cmake --build "$build"
(cd "$build" && timeout 600 cpack -G DEB >/dev/null)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$build/kuv_${version}_amd64.deb
test -f "$deb" || { echo "no $deb" >&2; exit 1; }
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"

echo "== lintian"
# Errors fail the script; warnings are shown and listed in the README.
lintian --display-info --tag-display-limit 0 "$deb" | tee "$build/lintian.txt" || true
if grep -q '^E: ' "$build/lintian.txt"; then
  echo "lintian reports errors" >&2
  exit 1
fi
if [ "${1:-}" = --build-only ]; then
  exit 0
fi

echo "== install"
if [ "$(id -u)" -ne 0 ]; then
  echo "installing needs root" >&2
  exit 1
fi
if dpkg-query -W -f '${Status}' kuv 2>/dev/null | grep -q installed; then
  echo "a kuv package is installed already; remove it first" >&2
  exit 1
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export DEBIAN_FRONTEND=noninteractive
timeout 600 apt-get install -y -q "$deb"
dpkg-query -L kuv >"$scratch/files"

echo "== run of the installed package"
(
  cd "$scratch" && mkdir run && cd run
  KUVPATH=/usr/share/kuv kuv -pSEPIA /usr/share/kuv/chart sepia >run.log
  tr '\r' '\n' <run.log | grep -av -e 'line(s) left' -e '^$'
  # The same look from the tree's own files gives the same bytes.
  KUVPATH=$source/samples "$build/kuv" -pSEPIA "$source/samples/chart" ../expected >/dev/null
  cmp sepia.q0 ../expected.q0
  cmp sepia.ipr ../expected.ipr
  man -w kuv q0png kuv-lut
  bash -c 'for program in kuv q0png kuv-lut; do
    source /usr/share/bash-completion/completions/$program && complete -p $program
  done'
  q0png sepia sepia.png >/dev/null
  KUVPATH=/usr/share/kuv kuv-lut -pSEPIA --size 9 sepia.cube >/dev/null
  KUVPATH=$source/samples "$build/kuv-lut" -pSEPIA --size 9 ../expected.cube >/dev/null
  cmp sepia.cube ../expected.cube
)

echo "== remove and purge"
timeout 600 apt-get remove -y -q kuv
dpkg --purge kuv  # removes what remove keeps (nothing, as no file is a conffile)
left=0
while IFS= read -r path; do
  if [ -e "$path" ] && [ ! -d "$path" ]; then
    echo "left behind: $path" >&2
    left=1
  fi
  case $path in
    */kuv | */kuv/*)
      if [ -d "$path" ]; then
        echo "left behind: $path/" >&2
        left=1
      fi
      ;;
  esac
done <"$scratch/files"
if dpkg-query -W kuv >/dev/null 2>&1; then
  echo "dpkg still knows kuv" >&2
  left=1
fi
exit "$left"
