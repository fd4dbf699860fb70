# Run after a test program links (cmake -P): lists its tests and writes the
# CTest file that registers one test per suite, each running the program
# with a filter of that suite's tests.
#
# One process per suite instead of one per test: a test program's start and
# end (the sanitizers' set-up, the dynamic loader, the leak check) cost more
# than most of its tests, and the test support's main resets the kernel
# before every test, so the tests of a suite run in one process as well as
# alone. A failing suite's output names the test that failed; run that test
# alone with the program's --gtest_filter.
#
#   -D PROGRAM=path       the test program
#   -D WORKING_DIR=path   where CTest runs it
#   -D CTEST_FILE=path    the file written
#   -D PROPERTIES_FILE=path  set_tests_properties arguments for each suite
#   -D TEST_TIMEOUT=s     the time one test may take; a suite may take it
#                         once per test, up to a quarter of an hour
cmake_minimum_required(VERSION 3.20)

execute_process(
  COMMAND "${PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIR}"
  TIMEOUT 120
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}):\n${listing}")
endif()

file(READ "${PROPERTIES_FILE}" properties)

# The listing: a suite line ("Suite." or "Prefix/Suite/0.  # TypeParam = T")
# followed by its tests indented by two spaces ("  Name" or
# "  Name/1  # GetParam() = P"). Semicolons (only in the comments) would
# split the lines: they go with the comments.
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

set(script "")
set(suite "")
set(tests "")
set(disabled 0)

function(flush_suite)
  if(suite STREQUAL "")
    return()
  endif()
  list(LENGTH tests n)
  if(n EQUAL 0)
    if(disabled GREATER 0)
      # A suite of disabled tests stays in sight as a disabled test.
      string(APPEND script "add_test([==[${suite}]==] \"${PROGRAM}\")\n")
      string(APPEND script
             "set_tests_properties([==[${suite}]==] PROPERTIES DISABLED TRUE ${properties})\n")
      set(script "${script}" PARENT_SCOPE)
    endif()
    return()
  endif()
  list(JOIN tests ":" filter)
  math(EXPR timeout "${TEST_TIMEOUT} * ${n}")
  if(timeout GREATER 900)
    set(timeout 900)
  endif()
  string(APPEND script
         "add_test([==[${suite}]==] \"${PROGRAM}\" [==[--gtest_filter=${filter}]==])\n")
  string(APPEND script "set_tests_properties([==[${suite}]==] PROPERTIES"
                       " WORKING_DIRECTORY \"${WORKING_DIR}\" TIMEOUT ${timeout} ${properties})\n")
  set(script "${script}" PARENT_SCOPE)
endfunction()

foreach(line IN LISTS lines)
  if(line STREQUAL "" OR line MATCHES "^Running main|gtest_main")
    continue()
  endif()
  if(line MATCHES "^  ")
    string(REGEX REPLACE "#.*$" "" test "${line}")
    string(STRIP "${test}" test)
    if(test MATCHES "^DISABLED_" OR suite MATCHES "(^|/)DISABLED_")
      math(EXPR disabled "${disabled} + 1")
    else()
      list(APPEND tests "${suite}.${test}")
    endif()
  else()
    flush_suite()
    string(REGEX REPLACE "\\.( *#.*)?$" "" suite "${line}")
    string(STRIP "${suite}" suite)
    set(tests "")
    set(disabled 0)
  endif()
endforeach()
flush_suite()

file(WRITE "${CTEST_FILE}" "${script}")
