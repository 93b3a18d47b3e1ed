#!/usr/bin/env bash
# Puts cpp-httplib's header for the Windows build of kuv-studio in build/mingw-httplib/include,
# from Debian's own source package of the release that the Linux kuv-studio links. Debian's
# libcpp-httplib-dev installs the header cut down to declarations, for its shared library,
# which has no MinGW build; the source package's header is the library whole, header-only,
# and compiles for Windows against the Windows sockets library.
# Usage: tools/mingw-httplib.sh   (needs root once, to add the deb-src entry)
set -euo pipefail
cd "$(dirname "$0")/.."
work=$PWD/build/mingw-httplib
if [ -f "$work/include/httplib.h" ]; then
  exit 0
fi

source tools/debian-source.sh
debian_source cpp-httplib "$work"
mkdir -p "$work/include"
cp "$work/tree/httplib.h" "$work/include/httplib.h"
