# The test set-up of the Windows build: GoogleTest compiled from the sources that Debian's
# googletest package ships (there is no Windows build of it to link); it names itself
# GTest::gtest_main.
set(KUV_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the Windows build")
if(NOT EXISTS ${KUV_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "no GoogleTest sources in ${KUV_GOOGLETEST_SOURCE} (Debian: googletest)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${KUV_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Its sources are not ours: our warning set is not theirs to pass.
foreach(target gtest gtest_main)
  set_target_properties(${target} PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
  target_compile_options(${target} PRIVATE -w)
endforeach()
# The tests of this cross build run under Wine, where drive Z: is the Linux root: the built
# kuv.exe and the source tree are named through it.
# Their scratch folders go to the Linux /tmp: under Wine a name becomes a Linux path, which
# may not pass 4,096 bytes, and the prefix's own temporary folder lies as deep as the clone.
if(CMAKE_CROSSCOMPILING)
  set(KUV_TEST_ROOT "Z:")
  set(KUV_SCRATCH_BASE "Z:/tmp")
endif()
# The test lists are read when ctest runs, not while building: the build then needs no
# Wine, and a first start of Wine (which makes its prefix) can't outlast the time allowed.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
