# shellcheck shell=bash
# The one way each build folder under build/ is configured. Every script that builds sources
# this file and calls the function of its folder, so that no two scripts configure one folder
# two ways (CMake keeps a folder's first choices in its cache). Run from the top of the tree;
# each function configures quietly and leaves the building to its caller.

kuv_configure() {  # FOLDER CMAKE-ARGUMENT...
  local folder=$1
  shift
  cmake -S . -B "$folder" -G Ninja "$@" >/dev/null
}

# g++ with warnings fatal, and the tests: the first build of the test command.
configure_release() {
  kuv_configure build/release -DCMAKE_CXX_COMPILER=g++ -DKUV_TESTS=ON \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
}

# The two programs alone, without the tests (and so without GoogleTest): the demo, the pictures
# and the test over many machines need nothing else.
configure_programs() {
  kuv_configure build/programs -DCMAKE_CXX_COMPILER=g++ -DKUV_TESTS=OFF
}

# clang++ under AddressSanitizer and UndefinedBehaviorSanitizer, with the tests.
configure_sanitize() {
  kuv_configure build/sanitize -DCMAKE_CXX_COMPILER=clang++ -DKUV_SANITIZE=ON -DKUV_TESTS=ON \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
}

# kuv.exe and its tests, cross-built with MinGW-w64.
configure_windows() {
  kuv_configure build/windows --toolchain cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
}

# The libFuzzer targets (clang++), in FOLDER (default build/fuzz).
configure_fuzz() {  # [FOLDER]
  kuv_configure "${1:-build/fuzz}" -DCMAKE_CXX_COMPILER=clang++ -DKUV_FUZZ=ON -DKUV_TESTS=OFF \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
}

# Every source file, fuzzers and benchmarks included, for clang-tidy's compile commands.
configure_tidy() {
  kuv_configure build/tidy -DCMAKE_CXX_COMPILER=clang++ -DKUV_FUZZ=ON -DKUV_BENCH=ON
}

# kuv at the default build type, the test-image writer and the micro-benchmarks.
configure_bench() {
  kuv_configure build/bench -DCMAKE_CXX_COMPILER=g++ -DKUV_BENCH=ON -DKUV_TESTS=OFF
}

# The start of the whole-process benchmarks: their tools installed, kuv (unless KUV names
# another build) and make_image built in build/bench, and the folder FOLDER made where it is
# missing. Sets kuv and make_image to the programs' paths, work to the folder's real path, and
# made_work to yes when this made it (so that the benchmark may remove it at the end).
# shellcheck disable=SC2034  # the variables are the caller's
bench_prelude() {  # FOLDER
  bash tools/install-deps.sh bench
  configure_bench
  if [ -z "${KUV:-}" ]; then
    cmake --build build/bench --target kuv >/dev/null
  fi
  cmake --build build/bench --target make_image >/dev/null
  kuv=$(realpath "${KUV:-build/bench/kuv}")
  make_image=$(realpath build/bench/make_image)
  made_work=no
  [ -d "$1" ] || made_work=yes
  mkdir -p "$1"
  work=$(realpath "$1")
}

# The Debian package, from scratch, with Debian's compiler and linker flags and all of the
# hardening, linked to the system's shared libraries as Debian asks: a fix to them then reaches
# the installed programs.
configure_package() {
  local DEB_BUILD_MAINT_OPTIONS=hardening=+all CXXFLAGS LDFLAGS
  export DEB_BUILD_MAINT_OPTIONS
  CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
  LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
  export CXXFLAGS LDFLAGS
  rm -rf build/package
  kuv_configure build/package -DCMAKE_BUILD_TYPE=Release -DKUV_TESTS=OFF -DKUV_STATIC_PROGRAMS=OFF
}
