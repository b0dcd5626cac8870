# add_e2e_test(name source...): a test executable that runs both programs under a pseudo-terminal.
# It links the harness and the program table (e2e_support) with GoogleTest's main, is built after
# both programs, and has its tests discovered with one timeout, each named by its parameter's name
# alone (the value printed beside it in the test list is left out of the ctest name).
include_guard(GLOBAL)

function(add_e2e_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE e2e_support GTest::gtest_main)
  add_dependencies(${name} kolvex zandry)
  gtest_discover_tests(${name} NO_PRETTY_VALUES PROPERTIES TIMEOUT 60)
endfunction()
