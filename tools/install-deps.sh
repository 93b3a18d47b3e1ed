#!/usr/bin/env bash
# Installs what building and testing KUV needs, when something is missing
# (Debian packages; needs root for apt-get).
set -euo pipefail

packages=()
need() {  # need PACKAGE TEST...
  local package=$1
  shift
  if ! "$@" >/dev/null 2>&1; then
    packages+=("$package")
  fi
}
need cmake command -v cmake
need ninja-build command -v ninja
need g++ command -v g++
need clang command -v clang++
need clang-format command -v clang-format
need libgtest-dev test -f /usr/include/gtest/gtest.h
need libgmock-dev test -f /usr/include/gmock/gmock.h
need libclang-rt-14-dev sh -c 'ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a'
need libpng-dev test -f /usr/include/png.h
need libbenchmark-dev test -f /usr/include/benchmark/benchmark.h
need g++-mingw-w64-x86-64-posix command -v x86_64-w64-mingw32-g++-posix
need wine64 sh -c 'command -v wine64 || test -x /usr/lib/wine/wine64'
need googletest test -f /usr/src/googletest/CMakeLists.txt
need locales test -f /usr/share/i18n/locales/ja_JP

if [ ${#packages[@]} -eq 0 ]; then
  exit 0
fi
echo "installing: ${packages[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "run as root, or install these Debian packages: ${packages[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
timeout 600 apt-get update -q
timeout 1200 apt-get install -y -q --no-install-recommends "${packages[@]}"
