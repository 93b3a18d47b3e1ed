#!/usr/bin/env bash
# Installs what one kind of work on KUV needs, when something is missing (Debian packages;
# needs root for apt-get).
# Usage: tools/install-deps.sh [test|demo|windows|package|bench|fuzz]
#   test     the test command, tools/run-tests.sh (the default)
#   demo     tools/demo.sh and tools/make-pictures.sh: the programs alone, without the tests
#   windows  tools/windows-tests.sh
#   package  tools/test-package.sh
#   bench    the scripts in bench/
#   fuzz     tools/fuzz.sh
set -euo pipefail
mode=${1:-test}
case $mode in
  test | demo | windows | package | bench | fuzz) ;;
  *)
    echo "usage: $0 [test|demo|windows|package|bench|fuzz]" >&2
    exit 1
    ;;
esac

packages=()
need() {  # need PACKAGE TEST...
  local package=$1
  shift
  if ! "$@" >/dev/null 2>&1; then
    packages+=("$package")
  fi
}
for_work() {  # for_work MODE...: whether the chosen work is one of these
  [[ " $* " == *" $mode "* ]]
}
install_needed() {
  if [ ${#packages[@]} -eq 0 ]; then
    return 0
  fi
  echo "installing: ${packages[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "run as root, or install these Debian packages: ${packages[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  timeout 600 apt-get update -q
  timeout 1200 apt-get install -y -q --no-install-recommends "${packages[@]}"
  packages=()
}

need cmake command -v cmake
need ninja-build command -v ninja
if for_work test demo windows package bench; then
  need g++ command -v g++
fi
if for_work test demo package; then
  need libpng-dev test -f /usr/include/png.h
  # kuv-studio: an HTTP server and JSON
  need nlohmann-json3-dev test -f /usr/include/nlohmann/json.hpp
  need libcpp-httplib-dev test -f /usr/include/httplib.h
  need pkg-config command -v pkg-config
fi
if for_work test fuzz; then
  need clang command -v clang++
fi
if for_work test; then
  need clang-format-14 command -v clang-format-14
  need clang-tidy-14 command -v clang-tidy-14
  # kuv-studio's page in a real browser
  need chromium command -v chromium
  need chromium-driver command -v chromedriver
  need python3-selenium /usr/bin/python3 -c 'import selenium'
  # the page's pure rules under node's test runner
  need nodejs command -v node
  # what a replaced output keeps: access-control lists and extended attributes
  need acl command -v setfacl
  need attr command -v setfattr
  # kuv-lut's tables applied by other programs
  need ffmpeg command -v ffmpeg
  need imagemagick test -x /usr/bin/convert
  # the README's batch recipe, and kuv-many over two ssh servers on this machine
  need parallel command -v parallel
  need openssh-server test -x /usr/sbin/sshd
  need openssh-client command -v ssh
  need rsync command -v rsync
  need procps command -v pgrep
fi
if for_work test windows; then
  need libgtest-dev test -f /usr/include/gtest/gtest.h
  need libgmock-dev test -f /usr/include/gmock/gmock.h
  need g++-mingw-w64-x86-64-posix command -v x86_64-w64-mingw32-g++-posix
  need wine64 sh -c 'command -v wine64 || test -x /usr/lib/wine/wine64'
  need googletest test -f /usr/src/googletest/CMakeLists.txt
  need locales test -f /usr/share/i18n/locales/ja_JP
  # q0png.exe: libpng built from Debian's source package (tools/mingw-libpng.sh)
  need libz-mingw-w64-dev test -f /usr/x86_64-w64-mingw32/lib/libz.a
  need dpkg-dev command -v dpkg-source
  # kuv-studio.exe: JSON (its HTTP library comes from Debian's source package,
  # tools/mingw-httplib.sh), and its page in a real browser
  need nlohmann-json3-dev test -f /usr/include/nlohmann/json.hpp
  need chromium command -v chromium
  need chromium-driver command -v chromedriver
  need python3-selenium /usr/bin/python3 -c 'import selenium'
  # the Windows zip: its manual pages as text, and its test (the Linux q0png beside it)
  need libpng-dev test -f /usr/include/png.h
  need groff-base command -v groff
  need unzip command -v unzip
fi
if for_work package; then
  need dpkg-dev command -v dpkg-buildflags
  need lintian command -v lintian
fi
if for_work bench; then
  need hyperfine command -v hyperfine
  need time test -x /usr/bin/time
fi
install_needed

# libFuzzer ships apart from clang++, once per clang version: take the one of the clang++
# installed now (older Debian releases keep it in libclang-common-N-dev).
links_fuzzer() {
  local scratch
  scratch=$(mktemp -d)
  printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
    >"$scratch/probe.cc"
  clang++ -fsanitize=fuzzer "$scratch/probe.cc" -o "$scratch/probe"
  local linked=$?
  rm -rf "$scratch"
  return $linked
}
if for_work test fuzz && ! links_fuzzer >/dev/null 2>&1; then
  major=$(clang++ -dumpversion | cut -d. -f1)
  runtime=libclang-rt-$major-dev
  if ! apt-cache show "$runtime" >/dev/null 2>&1; then
    runtime=libclang-common-$major-dev
  fi
  packages+=("$runtime")
  install_needed
fi
