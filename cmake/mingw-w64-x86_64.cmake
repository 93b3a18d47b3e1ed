# Cross-compiles kuv.exe for Windows x86-64 with Debian's MinGW-w64 (posix threads variant).
# Tests run under Wine: CMake starts every test program through the emulator below.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No DLLs beside the programs: the C++ runtime, libgcc and winpthread linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# GCC can't realign the stack of a Windows x86-64 function for 32- and 64-byte vectors
# (GCC bug 54412), yet may spill AVX registers there with aligned moves, which fault when
# the stack is only 16-byte aligned. The assembler writes every such move unaligned instead:
# the same speed on processors with AVX, and no fault.
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
# Release, the default here, at -O2 like the other build types: the line kernels get -O3 of
# their own, and GCC 12 warns falsely on string code at -O3.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags of Release builds")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags of Release builds")

find_program(KUV_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(KUV_WINE64 NAMES wine64 wine)
if(KUV_WINE64)
  # Wine's own diagnostics would bury the test output.
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDEBUG=-all ${KUV_WINE64})
endif()
