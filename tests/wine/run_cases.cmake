# One section of the Wine cases through a Windows module, or through a
# Windows program of its own (no MODULE: the program runs SECTION itself).
#
#   cmake -DWINE=wine -DRECORD=FILE -DHOST=velsift_wine_host.exe [-DMODULE=velsift.mexwNN]
#         -DSECTION=NAME -DWORK=DIR [-DCO2=FILE -DREFERENCE=velsift_wine_reference]
#         -P run_cases.cmake
#
# Runs the host program under Wine; its own checks must all pass (exit status
# 0). With REFERENCE, the same section also runs through the Linux build, and
# the two reports must be the same bytes: every message, every printed line,
# every shape and every bit of every matrix.
cmake_minimum_required(VERSION 3.25)
foreach(variable WINE RECORD HOST SECTION WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "run_cases.cmake: -D${variable}=... is needed")
  endif()
endforeach()
set(module_argument "")
if(DEFINED MODULE)
  set(module_argument "${MODULE}")
endif()
foreach(file "${HOST}" ${module_argument})
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file} does not exist (wine.build_windows builds it)")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/wine_environment.cmake)
velsift_read_prefix("${RECORD}")

file(MAKE_DIRECTORY "${WORK}")
set(windows_report "${WORK}/${SECTION}.windows.txt")
set(linux_report "${WORK}/${SECTION}.linux.txt")
file(REMOVE "${windows_report}" "${linux_report}")

set(data_argument "")
if(DEFINED CO2)
  set(data_argument "${CO2}")
endif()

string(TIMESTAMP started "%s")
execute_process(COMMAND ${WINE} ${HOST} ${module_argument} ${SECTION} ${windows_report} ${data_argument}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(TIMESTAMP finished "%s")
math(EXPR seconds "${finished} - ${started}")
message(STATUS "${SECTION} under Wine: status ${status}, ${seconds} s")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the host program failed (status ${status}; 1: a check failed, "
    "2: the run could not start, 5: an access violation):\n${out}\n${err}")
endif()
if(NOT EXISTS "${windows_report}")
  message(FATAL_ERROR "the host program wrote no report:\n${out}\n${err}")
endif()

if(SECTION MATCHES "^(stack|ensemble_stack)$")
  file(READ "${windows_report}" report)
  message(STATUS "${report}")
  return()
endif()

if(NOT DEFINED REFERENCE)
  return()
endif()
execute_process(COMMAND ${REFERENCE} ${SECTION} ${linux_report} ${data_argument}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the Linux reference failed (status ${status}):\n${out}\n${err}")
endif()

file(STRINGS "${linux_report}" cases REGEX "^case ")
list(LENGTH cases case_count)
if(case_count EQUAL 0)
  message(FATAL_ERROR "the ${SECTION} report holds no case")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${linux_report}" "${windows_report}"
  RESULT_VARIABLE different)
if(different)
  execute_process(COMMAND diff "${linux_report}" "${windows_report}" COMMAND head -n 40
    OUTPUT_VARIABLE difference)
  message(FATAL_ERROR "the Windows report differs from the Linux one "
    "(${linux_report} vs ${windows_report}); first differences:\n${difference}")
endif()
file(SIZE "${linux_report}" bytes)
message(STATUS "${case_count} cases, ${bytes} bytes: the same on Linux and under Wine")
# Reports are kept only when they differ.
file(REMOVE "${windows_report}" "${linux_report}")
