# Flags every target of the project gets. Results must be the same bits on
# every build: no contraction into fused multiply-add, no fast-math, and SSE2
# arithmetic rather than x87 on 32-bit x86.
add_library(velsift_flags INTERFACE)
target_compile_options(velsift_flags INTERFACE
  -ffp-contract=off -fno-fast-math
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra>
  $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra>)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i[3-6]86|x86)$")
  # GCC before 13 implements -fexcess-precision=standard for C only and stops
  # with "sorry, unimplemented" for C++; there it is left out of C++, which
  # changes nothing: with -mfpmath=sse, FLT_EVAL_METHOD is 0 and no value has
  # excess precision to begin with.
  include(CheckCXXCompilerFlag)
  check_cxx_compiler_flag(-fexcess-precision=standard VELSIFT_CXX_EXCESS_PRECISION_STANDARD)
  target_compile_options(velsift_flags INTERFACE -msse2 -mfpmath=sse
    $<$<COMPILE_LANGUAGE:C>:-fexcess-precision=standard>
    $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<BOOL:${VELSIFT_CXX_EXCESS_PRECISION_STANDARD}>>:-fexcess-precision=standard>)
endif()
if(VELSIFT_SANITIZE)
  target_compile_options(velsift_flags INTERFACE -fsanitize=${VELSIFT_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(velsift_flags INTERFACE -fsanitize=${VELSIFT_SANITIZE})
endif()
