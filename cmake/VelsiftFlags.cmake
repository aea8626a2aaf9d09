# Flags every target of the project gets. Results must be the same bits on
# every build: no contraction into fused multiply-add, no fast-math, and SSE2
# arithmetic rather than x87 on 32-bit x86.
add_library(velsift_flags INTERFACE)
if(MSVC)
  # Visual C++ (and clang-cl). /fp:precise keeps the source's order of
  # operations; it is the default, named here so that no /fp:fast from the
  # environment wins. Since Visual Studio 2022 it no longer contracts into
  # fused multiply-add (that takes /fp:contract); earlier versions could only
  # where /arch:AVX2 or above offers the instruction, which is never passed.
  # On 32-bit x86, /arch:SSE2 is the default since Visual Studio 2012, so
  # doubles are computed in SSE2 registers without an option. MSVC cannot be
  # run where velsift is developed: this branch is written from its
  # documentation.
  target_compile_options(velsift_flags INTERFACE /fp:precise /W4)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # clang-cl contracts within an expression unless told not to.
    target_compile_options(velsift_flags INTERFACE /clang:-ffp-contract=off)
  endif()
  if(VELSIFT_SANITIZE)
    if(NOT VELSIFT_SANITIZE STREQUAL "address")
      message(FATAL_ERROR "VELSIFT_SANITIZE: Visual C++ has only the address sanitizer")
    endif()
    target_compile_options(velsift_flags INTERFACE /fsanitize=address)
  endif()
else()
  # GCC and Clang.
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
endif()

# The AVX2 build of the sifting passes, in the library and in the MEX
# modules: -mavx2 does not enable FMA, -mno-fma makes sure, and
# -ffp-contract=off keeps products and sums apart in any case.
set(VELSIFT_AVX2_OPTIONS -mavx2 -mno-fma)
# The AVX-512 build: AVX-512F has fused multiply-add forms of its own, so
# -ffp-contract=off alone keeps products and sums apart there (tests/core
# checks the library for them). -mno-fma would not take those forms away
# from GCC, and takes AVX-512F itself away from clang, for which it depends
# on FMA.
set(VELSIFT_AVX512_OPTIONS -mavx512f -mavx512dq -mavx512vl)
