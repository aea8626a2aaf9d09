# Cross build for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu.
#
#   cmake -S . -B build/arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake
#
# scripts/build-arm64.sh does this, with the tests, in one go.
#
# GCC contracts multiply-adds into fused instructions on AArch64 unless told
# not to; cmake/VelsiftFlags.cmake passes -ffp-contract=off to every target,
# and tests/arm64 checks the objects for any fused instruction left.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(VELSIFT_CROSS_PREFIX aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${VELSIFT_CROSS_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${VELSIFT_CROSS_PREFIX}-g++)
set(CMAKE_OBJDUMP ${VELSIFT_CROSS_PREFIX}-objdump)

# Headers and libraries come from the aarch64 tree only; programs run on the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${VELSIFT_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# With qemu-user installed, CTest (and GoogleTest's test discovery) run the
# built programs under it, with the aarch64 libraries as their root.
find_program(VELSIFT_QEMU_AARCH64 NAMES qemu-aarch64)
if(VELSIFT_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${VELSIFT_QEMU_AARCH64};-L;/usr/${VELSIFT_CROSS_PREFIX}")
endif()
