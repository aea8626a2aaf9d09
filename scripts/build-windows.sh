#!/usr/bin/env bash
# Cross-builds the MEX modules for MATLAB on Windows with MinGW-w64, from the
# same sources as every other build:
#
#   build/win64/velsift.mexw64          64-bit x86 Windows
#   build/win64/velsift_eemd.mexw64     (and velsift_ceemdan, velsift_sift, velsift_hht_mex)
#   build/win32/velsift.mexw32          32-bit x86 Windows (SSE2 arithmetic)
#   build/win32/velsift_eemd.mexw32     (and velsift_ceemdan, velsift_sift, velsift_hht_mex)
#
# each with its help file (velsift.m, ...) beside it.
#
# Usage: scripts/build-windows.sh [--out DIR] [--with-test-host] [--jobs N]
#
#   --out DIR         build into DIR/win64 and DIR/win32 (default: build)
#   --with-test-host  also build the Wine tests' host program and its stand-in
#                     libmx.dll and libmex.dll (DIR/winNN/wine-host/)
#   --jobs N          parallel build jobs (default: CMAKE_BUILD_PARALLEL_LEVEL
#                     from the environment, else the number of processors)
#
# Needs Debian's mingw-w64 with the posix thread model's compilers
# (x86_64-w64-mingw32-g++-posix, i686-w64-mingw32-g++-posix: packages
# g++-mingw-w64-x86-64-posix and g++-mingw-w64-i686-posix), their dlltool,
# and cmake. Each build is a CMake build of the whole project
# with a toolchain file from cmake/toolchains/; only the modules are built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

out=$root/build
with_test_host=0
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
while [ "$#" -gt 0 ]; do
  case "$1" in
    --out) out=${2:?--out needs a folder}; shift 2 ;;
    --with-test-host) with_test_host=1; shift ;;
    --jobs) jobs=${2:?--jobs needs a number}; shift 2 ;;
    -h|--help) sed -n '2,24p' "$0"; exit 0 ;;
    *) echo "build-windows.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
mkdir -p "$out"
out=$(cd "$out" && pwd)

missing=()
for tool in cmake x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix x86_64-w64-mingw32-dlltool i686-w64-mingw32-dlltool; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "build-windows.sh: not found: ${missing[*]} (install Debian's mingw-w64, g++-mingw-w64-x86-64-posix, g++-mingw-w64-i686-posix and cmake)" >&2
  exit 1
fi

targets=(velsift_mexw velsift_eemd_mexw velsift_ceemdan_mexw velsift_sift_mexw velsift_hht_mex_mexw)
if [ "$with_test_host" = 1 ]; then
  targets+=(velsift_wine_harness)
fi

build() {
  local folder=$1 processor=$2 suffix=$3
  # A folder configured with another compiler (such as the win32 thread
  # model's, which has no std::thread) keeps it in its cache: start afresh.
  if [ -f "$out/$folder/CMakeCache.txt" ] &&
    ! grep -qs "^set(CMAKE_CXX_COMPILER \".*/$processor-w64-mingw32-g++-posix\")" \
      "$out/$folder"/CMakeFiles/*/CMakeCXXCompiler.cmake; then
    rm -rf "$out/$folder/CMakeCache.txt" "$out/$folder/CMakeFiles"
  fi
  cmake -S "$root" -B "$out/$folder" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-$processor.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
    -DVELSIFT_BUILD_TESTS=OFF -DVELSIFT_BUILD_BENCH=OFF -DVELSIFT_BUILD_CLI=OFF \
    -DVELSIFT_WITH_OCTAVE=OFF -DVELSIFT_WITH_MATLAB=OFF >/dev/null
  cmake --build "$out/$folder" -j"$jobs" --target "${targets[@]}"
  for module in velsift velsift_eemd velsift_ceemdan velsift_sift velsift_hht_mex; do
    echo "build-windows.sh: $out/$folder/$module.$suffix"
  done
}

build win64 x86_64 mexw64
build win32 i686 mexw32
