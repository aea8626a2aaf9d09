# The fused multiply-add check on a probe object built both ways: it passes
# the object built with -ffp-contract=off and fails the one built with
# -ffp-contract=fast, naming the fused instruction.
#
#   cmake -DCXX=aarch64-linux-gnu-g++ -DOBJDUMP=... -DPROBE=fused_probe.cpp
#         -DCHECK=check_no_fused.cmake -DWORK=DIR -P check_probe.cmake
cmake_minimum_required(VERSION 3.25)
foreach(variable CXX OBJDUMP PROBE CHECK WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "check_probe.cmake: -D${variable}=... is needed")
  endif()
endforeach()
file(MAKE_DIRECTORY "${WORK}")

foreach(contract off fast)
  set(object "${WORK}/probe-${contract}.o")
  execute_process(COMMAND ${CXX} -O2 -ffp-contract=${contract} -c "${PROBE}" -o "${object}"
    RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CXX} -ffp-contract=${contract} failed: ${errors}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${OBJDUMP} -DFILES=${object} -P "${CHECK}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${contract}_status ${status})
  set(${contract}_text "${out}${err}")
endforeach()

if(NOT off_status EQUAL 0)
  message(FATAL_ERROR "the check fails the probe built with -ffp-contract=off:\n${off_text}")
endif()
if(fast_status EQUAL 0)
  message(FATAL_ERROR "the check passes the probe built with -ffp-contract=fast:\n${fast_text}")
endif()
if(NOT fast_text MATCHES "\tfmadd\t")
  message(FATAL_ERROR "the check fails the -ffp-contract=fast probe without naming its fmadd:\n${fast_text}")
endif()
message(STATUS "the check passes -ffp-contract=off and fails -ffp-contract=fast")
