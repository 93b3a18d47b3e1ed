#!/usr/bin/env bash
# Builds libpng for the Windows build (MinGW-w64, static, against Debian's libz-mingw-w64-dev)
# from Debian's own source package, so that q0png.exe links the same libpng release, with the
# same Debian patches, as the Linux q0png; Debian ships no MinGW build of it.
# Writes build/mingw-libpng/prefix (include/, lib/libpng16.a).
# Usage: tools/mingw-libpng.sh   (needs root once, to add the deb-src entry)
set -euo pipefail
cd "$(dirname "$0")/.."
work=$PWD/build/mingw-libpng
prefix=$work/prefix
if [ -f "$prefix/lib/libpng16.a" ] && [ -f "$prefix/include/png.h" ]; then
  exit 0
fi

source tools/debian-source.sh
debian_source libpng1.6 "$work"

cmake -S "$work/tree" -B "$work/build" -G Ninja \
  --toolchain "$PWD/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=ON -DSKIP_INSTALL_PROGRAMS=ON \
  -DSKIP_INSTALL_FILES=ON -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a \
  -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include >/dev/null
timeout 900 cmake --build "$work/build" -j "${KUV_JOBS:-4}" >/dev/null
cmake --install "$work/build" >/dev/null
test -f "$prefix/lib/libpng16.a"
