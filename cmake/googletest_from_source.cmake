# GoogleTest built from its sources with the project's compiler, for a build
# whose target cannot use the system's GoogleTest libraries (a cross build for
# Windows: Debian's libgtest-dev is built for Linux). TIDEWREN_GTEST_SOURCE_DIR
# is a GoogleTest source tree (Debian's package googletest: /usr/src/googletest).
# The targets get the names of the installed package (GTest::gtest_main,
# GTest::gmock, ...), and find_package(GTest) finds them through
# gtest-from-source/GTestConfig.cmake, so the tests' build lines stay the same.
if(NOT EXISTS "${TIDEWREN_GTEST_SOURCE_DIR}/CMakeLists.txt")
  message(FATAL_ERROR "TIDEWREN_GTEST_SOURCE_DIR: no GoogleTest sources in '${TIDEWREN_GTEST_SOURCE_DIR}' "
                      "(Debian: apt-get install googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${TIDEWREN_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
foreach(library gtest gtest_main gmock gmock_main)
  if(NOT TARGET GTest::${library})  # newer GoogleTest sources make these names themselves
    add_library(GTest::${library} ALIAS ${library})
  endif()
endforeach()
set(GTest_DIR ${CMAKE_CURRENT_LIST_DIR}/gtest-from-source CACHE PATH
    "GoogleTest's package configuration: the targets built from source" FORCE)
