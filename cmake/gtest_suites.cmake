# Run after a test executable is built: writes OUTPUT, the ctest tests of EXECUTABLE, one for each
# of its GoogleTest suites, named PREFIX followed by the suite's name and running that suite's
# cases in one process (through EMULATOR when one is set). Each is labelled LABEL, and x87 as well
# when X87 (a list of suite names, or "*" for all) names its suite; those SLOW names have a COST
# that starts them first. WORKING_DIRECTORY is where each runs.
execute_process(COMMAND ${EMULATOR} ${EXECUTABLE} --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} --gtest_list_tests failed (${result}):\n${errors}")
endif()
# The listing gives each suite on a line of its own, "Suite." (a typed suite's with a comment
# after it), and its cases below it, indented.
string(REGEX MATCHALL "(^|\n)[^ \n][^\n]*" suite_lines "${listing}")
string(REPLACE ";" " " x87_suites "${X87}")
string(REPLACE ";" " " slow_suites "${SLOW}")
set(content "")
set(count 0)
foreach(line IN LISTS suite_lines)
  if(NOT line MATCHES "^\n?([^ .\n]+)\\.")
    continue()
  endif()
  set(suite ${CMAKE_MATCH_1})
  set(labels ${LABEL})
  if(X87 STREQUAL "*" OR " ${x87_suites} " MATCHES " ${suite} ")
    set(labels "${LABEL}\\;x87")
  endif()
  set(cost "")
  if(" ${slow_suites} " MATCHES " ${suite} ")
    set(cost " COST 20")
  endif()
  string(APPEND content
    "add_test([==[${PREFIX}${suite}]==] ${EMULATOR} [==[${EXECUTABLE}]==] "
    "[==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${PREFIX}${suite}]==] PROPERTIES LABELS \"${labels}\" "
    "WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]${cost})\n")
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} lists no test suite:\n${listing}")
endif()
file(WRITE ${OUTPUT} "${content}")
