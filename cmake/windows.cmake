# Settings of a Windows build (native, or cross-built with mingw-w64:
# cmake/toolchain-mingw-*.cmake, scripts/build-windows.sh).
if(NOT WIN32)
  return()
endif()

# The DLL, tidewren-cli and the tests in one folder: Windows finds a program's
# DLLs beside it, so everything starts without changing PATH.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# GoogleTest for the target, from sources (Debian's libgtest-dev is a Linux library).
set(TIDEWREN_GTEST_SOURCE_DIR "" CACHE PATH
    "Build GoogleTest from this source tree (/usr/src/googletest) instead of finding it installed")
if(TIDEWREN_BUILD_TESTS AND TIDEWREN_GTEST_SOURCE_DIR)
  include(${CMAKE_CURRENT_LIST_DIR}/googletest_from_source.cmake)
endif()

if(CMAKE_CROSSCOMPILING)
  # The test programs cannot run while building (they would need Wine then):
  # their tests are listed when ctest runs, through CMAKE_CROSSCOMPILING_EMULATOR.
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
endif()
