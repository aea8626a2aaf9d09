# Cross build for 32-bit x86 Windows with Debian's MinGW-w64 (packages mingw-w64,
# g++-mingw-w64-i686-posix).
#
#   cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-i686.cmake
#
# scripts/build-windows.sh does this (and the 64-bit build) in one go.
#
# The processor name i686 is what cmake/VelsiftFlags.cmake matches to compute
# with SSE2 (-msse2 -mfpmath=sse -fexcess-precision=standard) instead of x87.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(VELSIFT_MINGW_PREFIX i686-w64-mingw32)
# The compilers of the posix thread model: the ensembles' worker threads are
# std::thread, which the default (win32 model) compilers lack. Linked with
# -static, the threads' runtime goes into the module and it imports no
# libwinpthread-1.dll.
set(CMAKE_C_COMPILER ${VELSIFT_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELSIFT_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VELSIFT_MINGW_PREFIX}-windres)
set(CMAKE_DLLTOOL ${VELSIFT_MINGW_PREFIX}-dlltool)
set(CMAKE_OBJDUMP ${VELSIFT_MINGW_PREFIX}-objdump)

# A 32-bit host built with another compiler may call us with the stack aligned
# to 4 bytes only, while SSE2 code wants 16. Every function assumes the 4 bytes
# and realigns its own frame when it needs more.
set(CMAKE_C_FLAGS_INIT "-mincoming-stack-boundary=2")
set(CMAKE_CXX_FLAGS_INIT "-mincoming-stack-boundary=2")

# Headers and libraries come from the MinGW tree only; programs run on the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${VELSIFT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
