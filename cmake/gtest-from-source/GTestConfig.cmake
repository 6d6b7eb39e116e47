# find_package(GTest) in a build that makes GoogleTest from source
# (cmake/googletest_from_source.cmake): the targets exist already.
foreach(_tidewren_gtest_target GTest::gtest GTest::gtest_main GTest::gmock GTest::gmock_main)
  if(NOT TARGET ${_tidewren_gtest_target})
    set(GTest_FOUND FALSE)
    set(GTest_NOT_FOUND_MESSAGE "${_tidewren_gtest_target} is not defined: include cmake/googletest_from_source.cmake first")
    return()
  endif()
endforeach()
set(GTest_FOUND TRUE)
