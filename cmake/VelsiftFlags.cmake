# Flags every target of the project gets. Results must be the same bits on
# every build: no contraction into fused multiply-add, no fast-math, and SSE2
# arithmetic rather than x87 on 32-bit x86.
add_library(velsift_flags INTERFACE)
target_compile_options(velsift_flags INTERFACE
  -ffp-contract=off -fno-fast-math
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra>
  $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra>)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i[3-6]86|x86)$")
  target_compile_options(velsift_flags INTERFACE -msse2 -mfpmath=sse -fexcess-precision=standard)
endif()
if(VELSIFT_SANITIZE)
  target_compile_options(velsift_flags INTERFACE -fsanitize=${VELSIFT_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(velsift_flags INTERFACE -fsanitize=${VELSIFT_SANITIZE})
endif()
