# A fresh Wine prefix for one test run, in a temporary folder.
#
#   cmake -DMODE=setup|cleanup -DRECORD=FILE -DWINEBOOT=... -DWINESERVER=... -P wine_prefix.cmake
#
# setup makes a new temporary folder, creates the prefix in it with
# `wineboot -i` and writes the prefix's path into RECORD (the test runs read
# it from there); cleanup stops that prefix's wineserver and removes the
# folder and RECORD. A prefix made before wine32 was installed cannot run
# 32-bit programs, hence a new one every time.
cmake_minimum_required(VERSION 3.25)
foreach(variable MODE RECORD WINEBOOT WINESERVER)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "wine_prefix.cmake: -D${variable}=... is needed")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/wine_environment.cmake)

# Ends the wineserver of a prefix (and with it every Wine process of that
# prefix only), then removes the prefix's folder.
function(remove_prefix prefix)
  if(EXISTS "${prefix}")
    set(ENV{WINEPREFIX} "${prefix}")
    execute_process(COMMAND ${WINESERVER} -k RESULT_VARIABLE ignored OUTPUT_QUIET ERROR_QUIET)
    execute_process(COMMAND ${WINESERVER} -w RESULT_VARIABLE ignored OUTPUT_QUIET ERROR_QUIET)
    get_filename_component(folder "${prefix}" DIRECTORY)
    file(REMOVE_RECURSE "${folder}")
  endif()
endfunction()

# A prefix left by an interrupted run goes first.
if(EXISTS "${RECORD}")
  file(READ "${RECORD}" old_prefix)
  string(STRIP "${old_prefix}" old_prefix)
  remove_prefix("${old_prefix}")
  file(REMOVE "${RECORD}")
endif()

if(MODE STREQUAL "cleanup")
  return()
elseif(NOT MODE STREQUAL "setup")
  message(FATAL_ERROR "wine_prefix.cmake: MODE is setup or cleanup, not ${MODE}")
endif()

execute_process(COMMAND mktemp -d "${velsift_temp}/velsift-wine.XXXXXXXX"
  OUTPUT_VARIABLE folder OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT IS_DIRECTORY "${folder}")
  message(FATAL_ERROR "cannot make a temporary folder in ${velsift_temp}")
endif()
set(prefix "${folder}/prefix")
set(ENV{WINEPREFIX} "${prefix}")
string(TIMESTAMP started "%s")
execute_process(COMMAND ${WINEBOOT} -i RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
# wineboot returns before the registry is written out; the server's end does that.
execute_process(COMMAND ${WINESERVER} -w RESULT_VARIABLE ignored OUTPUT_QUIET ERROR_QUIET)
string(TIMESTAMP finished "%s")
if(NOT status EQUAL 0 OR NOT EXISTS "${prefix}/system.reg" OR NOT EXISTS "${prefix}/drive_c/windows/syswow64/kernel32.dll")
  file(REMOVE_RECURSE "${folder}")
  message(FATAL_ERROR "wineboot -i failed (status ${status}):\n${out}\n${err}\n"
    "(a prefix for 32-bit programs needs wine32:i386 installed)")
endif()
file(WRITE "${RECORD}" "${prefix}\n")
math(EXPR seconds "${finished} - ${started}")
message(STATUS "Wine prefix ${prefix} made in ${seconds} s")
