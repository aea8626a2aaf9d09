#!/usr/bin/env bash
# scripts/ab-passes.sh REV_A REV_B [SPLINE BC]
#
# Times the sifting passes of two revisions against each other in one
# process (bench/ab_passes.cpp). Each revision's passes are built by that
# revision's own CMake description, the unit of the processor's best build
# that the revision has (passes_avx512.cpp where the processor has AVX-512,
# else passes_avx2.cpp where it has AVX2, else passes_sse2.cpp), and the
# unit's only external symbol, its entry, is renamed in the object; the rest
# of the program comes from the build folder. On a shared machine this is the fair
# comparison: separate runs can differ by half while other tenants come and
# go. REV_B may be "." for the working tree. Both revisions must still fit
# the working tree's SiftCall.
#
#   AB_BUILD_DIR   build folder with velsift_ab_harness built (default build):
#                  its compilers and build type build both revisions
#   AB_PIN         CPU to pin to (default 1; empty: not pinned)
#   AB_LENGTHS     signal lengths (default "10000 100000 1000000")
#   AB_JOBS        parallel jobs of each revision's build (default 4)
#   AB_UNIT_A, AB_UNIT_B
#                  the unit of each side instead (e.g. passes_avx2.cpp and
#                  passes_avx512.cpp with REV_A = REV_B = . to compare two
#                  builds of one tree)
#
# Fails when the two revisions' columns differ in a single bit.
set -euo pipefail

if [ $# -lt 2 ]; then
  sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=${AB_BUILD_DIR:-$root/build}
links=$build/bench/ab_passes_link.txt
if [ ! -f "$links" ] || ! xargs -a "$links" ls >/dev/null 2>&1; then
  echo "ab-passes: build velsift_ab_harness first (cmake --build $build)" >&2
  exit 1
fi
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
cxx=$(cached CMAKE_CXX_COMPILER)
cc=$(cached CMAKE_C_COMPILER)
type=$(cached CMAKE_BUILD_TYPE)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

flags=$(grep -m1 '^flags' /proc/cpuinfo 2>/dev/null || true)
has() { printf '%s\n' "$flags" | grep -qw "$1"; }
for side in A B; do
  rev=$1
  [ "$side" = B ] && rev=$2
  src=$root
  if [ "$rev" != . ]; then
    src=$work/$side/tree
    mkdir -p "$src"
    git -C "$root" archive "$rev" | tar -x -C "$src"
  fi
  unit=passes_sse2.cpp
  if has avx512f && has avx512dq && has avx512vl && [ -f "$src/core/passes/passes_avx512.cpp" ]; then
    unit=passes_avx512.cpp
  elif has avx2; then
    unit=passes_avx2.cpp
  fi
  override=AB_UNIT_$side
  unit=${!override:-$unit}
  out=$work/$side/build
  if ! { cmake -S "$src" -B "$out" -DCMAKE_BUILD_TYPE="$type" -DCMAKE_CXX_COMPILER="$cxx" \
           -DCMAKE_C_COMPILER="$cc" -DVELSIFT_BUILD_TESTS=OFF -DVELSIFT_BUILD_BENCH=OFF \
           -DVELSIFT_BUILD_CLI=OFF -DVELSIFT_WITH_OCTAVE=OFF -DVELSIFT_WITH_MATLAB=OFF &&
         cmake --build "$out" --target velsift_core -j "${AB_JOBS:-4}"; } >"$work/$side.log" 2>&1; then
    cat "$work/$side.log" >&2
    echo "ab-passes: $rev does not build" >&2
    exit 1
  fi
  object=$(find "$out" -path '*velsift_core.dir*' -name "$unit.o")
  if [ "$(printf '%s\n' "$object" | grep -c .)" != 1 ]; then
    echo "ab-passes: $rev has no one object of $unit in velsift_core: $object" >&2
    exit 1
  fi
  entry=$(nm -g --defined-only "$object" | awk '$2 == "T" {print $3}')
  if [ "$(printf '%s\n' "$entry" | grep -c .)" != 1 ]; then
    echo "ab-passes: $rev:$unit does not define exactly one external symbol: $entry" >&2
    exit 1
  fi
  objcopy --redefine-sym "$entry=abPasses$side" "$object" "$work/$side.o"
done
mapfile -t libraries <"$links"
"$cxx" "$work/A.o" "$work/B.o" "${libraries[@]}" -o "$work/ab_passes"
pin=${AB_PIN-1}
if [ -n "$pin" ]; then
  taskset -c "$pin" "$work/ab_passes" "${3:-3}" "${4:-0}"
else
  "$work/ab_passes" "${3:-3}" "${4:-0}"
fi
