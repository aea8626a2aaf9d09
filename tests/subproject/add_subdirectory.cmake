cmake_minimum_required(VERSION 3.25)
# Configures OUTER_DIR (which adds SOURCE_DIR with add_subdirectory) in
# WORK_DIR with GoogleTest and Google Benchmark hidden from find_package,
# builds its program and runs it: it prints the version of the header it was
# compiled with, which must be VERSION.
foreach(variable SOURCE_DIR OUTER_DIR WORK_DIR VERSION C_COMPILER CXX_COMPILER)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "add_subdirectory.cmake: -D${variable}=... is needed")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${OUTER_DIR} -B ${WORK_DIR}
    -DVELSIFT_SOURCE=${SOURCE_DIR} -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring a project that adds velsift with add_subdirectory() "
    "and has no GoogleTest failed:\n${out}\n${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR} --target outer
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building the outer project failed:\n${out}\n${err}")
endif()
execute_process(COMMAND ${WORK_DIR}/outer RESULT_VARIABLE rc OUTPUT_VARIABLE out)
message(STATUS "${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the outer program failed: ${rc}")
endif()
if(NOT out STREQUAL "outer: velsift ${VERSION}\n")
  message(FATAL_ERROR "the outer program reports \"${out}\", expected velsift ${VERSION}")
endif()
