#!/usr/bin/env bash
# scripts/ab-passes.sh REV_A REV_B [SPLINE BC]
#
# Times the sifting passes of two revisions against each other in one
# process (bench/ab_passes.cpp): core/sift_passes.inc of each revision is
# compiled as it would be for the processor's best build (AVX2 where it has
# it), the rest of the library comes from the working tree, and the two are
# called in turn on the same signals. On a shared machine this is the fair
# comparison: separate runs can differ by half while other tenants come and
# go. REV_B may be "." for the working tree. Both revisions must still fit
# the working tree's headers.
#
#   AB_BUILD_DIR   build folder with the library built (default build); its
#                  generated velsift_version.h serves both sides
#   AB_PIN         CPU to pin to (default 1; empty: not pinned)
#   AB_LENGTHS     signal lengths (default "10000 100000 1000000")
#   CXX            the compiler (default g++)
#
# Fails when the two revisions' columns differ in a single bit.
set -euo pipefail

if [ $# -lt 2 ]; then
  sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=${AB_BUILD_DIR:-$root/build}
lib=$build/core/libvelsift.a
args=$build/gateway/libvelsift_arguments.a
if [ ! -f "$lib" ] || [ ! -f "$args" ]; then
  echo "ab-passes: $lib or $args missing: build the library first (cmake --build $build)" >&2
  exit 1
fi
cxx=${CXX:-g++}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

flags=(-O3 -std=c++17 -ffp-contract=off -fno-fast-math -DNDEBUG
       -I"$root/include/velsift" -I"$build/include/velsift" -I"$root/core" -I"$root/spline"
       -I"$root/gateway" -I"$root/bench")
if grep -qw avx2 /proc/cpuinfo 2>/dev/null; then
  flags+=(-mavx2 -mno-fma)
fi
for side in A B; do
  rev=$1
  [ "$side" = B ] && rev=$2
  mkdir -p "$work/$side"
  if [ "$rev" = . ]; then
    cp "$root/core/sift_passes.inc" "$work/$side/"
  else
    git -C "$root" show "$rev:core/sift_passes.inc" > "$work/$side/sift_passes.inc"
  fi
  # Each side's passes under a name of their own, behind one C entry: older
  # revisions call the core's internals unqualified and define their entry
  # outside namespace velsift, newer ones inside it.
  cat > "$work/$side/entry.cpp" <<EOF
#include "core_internal.h"
#include "sift_fast.h"
using namespace velsift;
#define VELSIFT_SIFT_ENTRY passesOf$side
#include "sift_passes.inc"
extern "C" int passes$side(int bc, int spline, int numIMF, int numIteration, int mayStopEarly,
                           int threshold, int n, double *signal, double **columns,
                           EmdWorkspace *ws)
{
    return passesOf$side(bc, spline, numIMF, numIteration, mayStopEarly, threshold, n, signal,
                         columns, ws);
}
EOF
  "$cxx" "${flags[@]}" -I"$work/$side" -c "$work/$side/entry.cpp" -o "$work/$side.o"
done
"$cxx" "${flags[@]}" "$root/bench/ab_passes.cpp" "$work/A.o" "$work/B.o" "$lib" "$args" \
  -o "$work/ab_passes"
pin=${AB_PIN-1}
if [ -n "$pin" ]; then
  taskset -c "$pin" "$work/ab_passes" "${3:-3}" "${4:-0}"
else
  "$work/ab_passes" "${3:-3}" "${4:-0}"
fi
