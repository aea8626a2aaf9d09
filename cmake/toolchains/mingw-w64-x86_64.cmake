# Cross build for 64-bit x86 Windows with Debian's MinGW-w64 (packages mingw-w64,
# g++-mingw-w64-x86-64-posix).
#
#   cmake -S . -B build/win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
#
# scripts/build-windows.sh does this (and the 32-bit build) in one go.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELSIFT_MINGW_PREFIX x86_64-w64-mingw32)
# The compilers of the posix thread model: the ensembles' worker threads are
# std::thread, which the default (win32 model) compilers lack. Linked with
# -static, the threads' runtime goes into the module and it imports no
# libwinpthread-1.dll.
set(CMAKE_C_COMPILER ${VELSIFT_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELSIFT_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VELSIFT_MINGW_PREFIX}-windres)
set(CMAKE_DLLTOOL ${VELSIFT_MINGW_PREFIX}-dlltool)
set(CMAKE_OBJDUMP ${VELSIFT_MINGW_PREFIX}-objdump)

# Headers and libraries come from the MinGW tree only; programs run on the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${VELSIFT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
