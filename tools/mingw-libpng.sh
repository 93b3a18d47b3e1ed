#!/usr/bin/env bash
# Builds libpng for the Windows build (MinGW-w64, static, against Debian's libz-mingw-w64-dev)
# from Debian's own source package, so that q0png.exe links the same libpng release, with the
# same Debian patches, as the Linux q0png; Debian ships no MinGW build of it.
# apt-get source checks the tarballs against the .dsc checksums, and the .dsc against the
# archive's signed index. Writes build/mingw-libpng/prefix (include/, lib/libpng16.a).
# Usage: tools/mingw-libpng.sh   (needs root once, to add the deb-src entry)
set -euo pipefail
cd "$(dirname "$0")/.."
work=$PWD/build/mingw-libpng
prefix=$work/prefix
if [ -f "$prefix/lib/libpng16.a" ] && [ -f "$prefix/include/png.h" ]; then
  exit 0
fi

# The source entry mirrors the binary one: the same mirror, suite and key.
sources=/etc/apt/sources.list.d/debian.sources
source_entry=/etc/apt/sources.list.d/kuv-deb-src.sources
if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "run as root once, or add a deb-src entry for $sources" >&2
    exit 1
  fi
  test -f "$sources" || { echo "no $sources to copy a deb-src entry from" >&2; exit 1; }
  awk 'BEGIN { RS = ""; ORS = "\n\n" }
       /URIs:/ { sub(/Types: deb/, "Types: deb-src"); print; exit }' "$sources" >"$source_entry"
  timeout 600 apt-get update -q >/dev/null
fi

rm -rf "$work"
mkdir -p "$work/source"
(cd "$work/source" && timeout 600 apt-get source -q --download-only libpng1.6 >/dev/null)
dsc=$(ls "$work"/source/libpng1.6_*.dsc)
# dpkg-source checks the checksums again (the signature too, where a keyring has the
# uploader) and applies Debian's patches.
(cd "$work/source" && dpkg-source -x "$dsc" tree >/dev/null 2>&1)

cmake -S "$work/source/tree" -B "$work/build" -G Ninja \
  --toolchain "$PWD/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=ON -DSKIP_INSTALL_PROGRAMS=ON \
  -DSKIP_INSTALL_FILES=ON -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a \
  -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include >/dev/null
timeout 900 cmake --build "$work/build" -j "${KUV_JOBS:-4}" >/dev/null
cmake --install "$work/build" >/dev/null
test -f "$prefix/lib/libpng16.a"
