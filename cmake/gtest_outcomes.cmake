# How ctest reads a gtest program's outcomes, for the project's test programs and for the fixture that checks
# it (tests/fixtures/gtest_outcomes). A test is skipped only when it says which capability this machine lacks
# (BEAMDUO_SKIP_WITHOUT in tests/common/skip.h). gtest's own "[  SKIPPED ]", which gtest also prints for every
# test of a suite whose set-up failed, is a failure. gtest_discover_tests gives every test that very pattern
# as its skip pattern (ctest would then count such a test skipped whatever the program's exit status), and
# ctest only adds to a test's patterns, so the discovered list is rewritten once written: this file run as a
# script (cmake -D FILE=... -P) does that after each discovery.
if(CMAKE_SCRIPT_MODE_FILE)
  set(theirs "SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]")
  set(ours "SKIP_REGULAR_EXPRESSION [==[this machine has no [^:]+: ]==] FAIL_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]")
  file(READ "${FILE}" text)
  string(FIND "${text}" "${theirs}" at)
  if(at EQUAL -1 AND NOT text MATCHES "_NOT_BUILT|^[ \n]*$")
    message(FATAL_ERROR "${FILE}: no skip pattern of gtest_discover_tests to replace (its format changed?)")
  endif()
  string(REPLACE "${theirs}" "${ours}" text "${text}")
  file(WRITE "${FILE}" "${text}")
  return()
endif()

function(beamduo_discover_tests target)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE POST_BUILD ${ARGN})
  # The first discovery of a target writes this file; commands after the build run in the order added.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} "-DFILE=${CMAKE_CURRENT_BINARY_DIR}/${target}[1]_tests.cmake"
      -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    VERBATIM)
endfunction()
