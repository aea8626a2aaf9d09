# Runs the ARM64 build's tests under its emulator, in one ctest run so that
# the longest of them set the time, after checking that each group still has
# tests there (a group left out of the build would otherwise pass unseen).
#
#   cmake -DCTEST=ctest -DBUILD=DIR -DGROUPS="core|spline|..." -DJOBS=N -P run_tests.cmake
cmake_minimum_required(VERSION 3.25)
foreach(variable CTEST BUILD GROUPS JOBS)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "run_tests.cmake: -D${variable}=... is needed")
  endif()
endforeach()

string(REPLACE "|" ";" groups "${GROUPS}")
foreach(group IN LISTS groups)
  execute_process(COMMAND ${CTEST} --test-dir "${BUILD}" -N -L "^${group}$"
    OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT listing MATCHES "Total Tests: ([0-9]+)" OR CMAKE_MATCH_1 EQUAL 0)
    message(FATAL_ERROR "the ARM64 build in ${BUILD} has no tests labelled ${group}")
  endif()
  message(STATUS "${group}: ${CMAKE_MATCH_1} tests")
endforeach()

execute_process(COMMAND ${CTEST} --test-dir "${BUILD}" -L "^(${GROUPS})$"
  --output-on-failure -j${JOBS} --timeout 300 RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tests of the ARM64 build failed under the emulator")
endif()
