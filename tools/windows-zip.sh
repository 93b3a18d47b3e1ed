#!/usr/bin/env bash
# Makes the Windows zip, build/windows/kuv-VERSION-windows-x86_64.zip: kuv.exe, q0png.exe,
# kuv-lut.exe and kuv-studio.exe cross-built with MinGW-w64 (libpng and cpp-httplib from
# Debian's source packages), the samples, the manual pages as text and README.txt. Prints the
# zip's name.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/build-folders.sh
bash tools/install-deps.sh windows >&2
bash tools/mingw-libpng.sh
# cpp-httplib for kuv-studio.exe, from Debian's source package.
bash tools/mingw-httplib.sh
configure_windows
timeout 1200 cmake --build build/windows -j "${KUV_JOBS:-$(nproc)}" >&2
(cd build/windows && cpack -G ZIP >&2)
ls "$PWD"/build/windows/kuv-*-windows-x86_64.zip
