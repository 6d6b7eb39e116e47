# A GoogleTest program of fast tests (virtual time, no real line, no child
# that outlives its case) runs as one ctest test: one process runs all of its
# cases, which takes a fraction of the time of one process per case (under
# Wine most of all). A failing case is named in the test's output.
# Programs whose cases wait on real time stay one test per case
# (gtest_discover_tests), so that ctest -j runs them side by side.
function(tidewren_add_test_program target label)
  add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
  set_tests_properties(${target} PROPERTIES LABELS ${label} ${ARGN})
endfunction()
