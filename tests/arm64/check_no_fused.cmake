# No fused multiply-add instruction in AArch64 code: a fused instruction rounds
# once where the source rounds twice, which changes the bits.
#
#   cmake -DOBJDUMP=aarch64-linux-gnu-objdump -DFILES="a.a|b" -P check_no_fused.cmake
#
# Every file (archive, object or program) is disassembled; each must be
# AArch64 code that multiplies doubles (so that the search below looks at
# floating-point code at all) and holds none of the scalar and vector fused
# forms, nor SVE's.
cmake_minimum_required(VERSION 3.25)
foreach(variable OBJDUMP FILES)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "check_no_fused.cmake: -D${variable}=... is needed")
  endif()
endforeach()

string(REPLACE "|" ";" files "${FILES}")
set(problems "")
foreach(file IN LISTS files)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file} does not exist")
  endif()
  execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn "${file}"
    OUTPUT_VARIABLE dump RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -d ${file} failed: ${errors}")
  endif()
  if(NOT dump MATCHES "file format elf64-littleaarch64")
    string(APPEND problems "  ${file}: not AArch64 code\n")
    continue()
  endif()
  # Instruction lines read "  address:\tmnemonic\toperands".
  string(REGEX MATCHALL "[^\n]*\t(fn?madd|fn?msub|fn?mla|fn?mls|fn?mad|fn?msb)\t[^\n]*" fused "${dump}")
  list(LENGTH fused count)
  if(count EQUAL 0 AND NOT dump MATCHES "\tfmul\t")
    string(APPEND problems "  ${file}: no fmul at all, so no floating-point code was seen\n")
  elseif(count GREATER 0)
    list(GET fused 0 first)
    string(STRIP "${first}" first)
    string(APPEND problems "  ${file}: ${count} fused multiply-add instructions, the first: ${first}\n")
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "fused multiply-add check failed:\n${problems}")
endif()
list(LENGTH files checked)
message(STATUS "no fused multiply-add in ${checked} files")
