#!/usr/bin/env bash
# Cross-builds velsift for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu,
# from the same sources as every other build:
#
#   build/arm64/velsift          the command line
#   build/arm64/libvelsift.a     the library
#   build/arm64/tests/...        the core, golden, reference and command-line
#                                tests, which ctest runs under qemu-aarch64
#
# Usage: scripts/build-arm64.sh [--out DIR] [--jobs N]
#
#   --out DIR   build into DIR/arm64 (default: build)
#   --jobs N    parallel build jobs (default: the number of processors)
#
# Needs Debian's g++-aarch64-linux-gnu and googletest (GoogleTest's sources,
# built here for aarch64) and cmake; with qemu-user installed,
# `ctest --test-dir DIR/arm64` runs the tests under qemu-aarch64. The build
# is a CMake build of the whole project with cmake/toolchains/aarch64-linux-gnu.cmake.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

out=$root/build
jobs=$(nproc 2>/dev/null || echo 2)
while [ "$#" -gt 0 ]; do
  case "$1" in
    --out) out=${2:?--out needs a folder}; shift 2 ;;
    --jobs) jobs=${2:?--jobs needs a number}; shift 2 ;;
    -h|--help) sed -n '2,19p' "$0"; exit 0 ;;
    *) echo "build-arm64.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
mkdir -p "$out"
out=$(cd "$out" && pwd)

missing=()
for tool in cmake aarch64-linux-gnu-gcc aarch64-linux-gnu-g++; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "build-arm64.sh: not found: ${missing[*]} (install Debian's g++-aarch64-linux-gnu and cmake)" >&2
  exit 1
fi
if [ ! -f /usr/src/googletest/CMakeLists.txt ]; then
  echo "build-arm64.sh: no GoogleTest sources in /usr/src/googletest (install Debian's googletest)" >&2
  exit 1
fi

cmake -S "$root" -B "$out/arm64" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/aarch64-linux-gnu.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DVELSIFT_BUILD_TESTS=ON -DVELSIFT_BUILD_BENCH=OFF -DVELSIFT_BUILD_CLI=ON \
  -DVELSIFT_WITH_OCTAVE=OFF -DVELSIFT_WITH_MATLAB=OFF >/dev/null
cmake --build "$out/arm64" -j"$jobs"
echo "build-arm64.sh: $out/arm64/velsift"
