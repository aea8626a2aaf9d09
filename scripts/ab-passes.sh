#!/usr/bin/env bash
# scripts/ab-passes.sh REV_A REV_B [SPLINE BC]
#
# Times the sifting passes of two revisions against each other in one
# process (bench/ab_passes.cpp): the passes of each revision are compiled as
# they would be for the processor's best build (AVX2 where it has it), the
# rest of the library comes from the working tree, and the two are called in
# turn on the same signals. A revision may hold the passes in either layout:
# one file, core/sift_passes.inc, compiled with an entry name of its own, or
# one unit per instruction set, core/passes_avx2.cpp (passes_sse2.cpp), whose
# only external symbol, its entry, is renamed in the object. On a shared machine this is the fair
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

flags=(-O3 -std=c++17 -ffp-contract=off -fno-fast-math -DNDEBUG)
tree_flags=(-I"$root/core" -I"$root/spline" -I"$root/include" -I"$root/include/velsift"
            -I"$build/include/velsift" -I"$root/gateway" -I"$root/bench")
unit=passes_sse2.cpp
if grep -qw avx2 /proc/cpuinfo 2>/dev/null; then
  flags+=(-mavx2 -mno-fma)
  unit=passes_avx2.cpp
fi
for side in A B; do
  rev=$1
  [ "$side" = B ] && rev=$2
  src=$work/$side/tree
  mkdir -p "$src"
  if [ "$rev" = . ]; then
    cp -r "$root/core" "$root/spline" "$src/"
    if [ -d "$root/include" ]; then cp -r "$root/include" "$src/"; fi
  else
    git -C "$root" archive "$rev" core spline $(git -C "$root" ls-tree --name-only "$rev" include) |
      tar -x -C "$src"
  fi
  if [ -f "$src/core/sift_passes.inc" ]; then
    # One file of passes, its extern "C" entry taking ten parameters.
    # It is compiled against the working tree's internal headers, which
    # declare what the library defines (older revisions called the core's
    # internals unqualified, from outside namespace velsift).
    cp "$src/core/sift_passes.inc" "$work/$side/"
    printf '%s\n' \
      '#include "core_internal.h"' '#include "velsift.h"' \
      'namespace velsift {}' 'using namespace velsift;' \
      "#define VELSIFT_SIFT_ENTRY ab_old_passes_$side" '#include "sift_passes.inc"' \
      '#include "passes.h"' \
      "int abPasses$side(const velsift::SiftCall &c)" '{' \
      "    return ab_old_passes_$side(c.toModifyBC, c.typeSpline, c.numIMF, c.numIteration," \
      '        c.mayStopEarly ? 1 : 0, c.threshold, c.signalLength, c.signal, c.imfColumns, c.ws);' \
      '}' > "$work/$side/side.cpp"
    "$cxx" "${flags[@]}" -I"$work/$side" "${tree_flags[@]}" -c "$work/$side/side.cpp" \
      -o "$work/$side.o"
  else
    # One unit per instruction set, its entry the only external symbol.
    "$cxx" "${flags[@]}" -I"$src/core" -I"$src/spline" -I"$src/include" \
      -I"$src/include/velsift" "${tree_flags[@]}" -c "$src/core/$unit" -o "$work/$side.unit.o"
    entry=$(nm -g --defined-only "$work/$side.unit.o" | awk '$2 == "T" {print $3}')
    if [ "$(printf '%s\n' "$entry" | grep -c .)" != 1 ]; then
      echo "ab-passes: $rev:core/$unit does not define exactly one external symbol: $entry" >&2
      exit 1
    fi
    objcopy --redefine-sym "$entry=ab_new_passes_$side" "$work/$side.unit.o"
    printf '%s\n' '#include "passes.h"' \
      "extern \"C\" int ab_new_passes_$side(const velsift::SiftCall &c);" \
      "int abPasses$side(const velsift::SiftCall &c)" '{' \
      "    return ab_new_passes_$side(c);" '}' > "$work/$side/side.cpp"
    "$cxx" "${flags[@]}" "${tree_flags[@]}" -c "$work/$side/side.cpp" -o "$work/$side.side.o"
    ld -r "$work/$side.unit.o" "$work/$side.side.o" -o "$work/$side.o"
  fi
done
"$cxx" "${flags[@]}" "${tree_flags[@]}" "$root/bench/ab_passes.cpp" "$work/A.o" "$work/B.o" \
  "$lib" "$args" -o "$work/ab_passes"
pin=${AB_PIN-1}
if [ -n "$pin" ]; then
  taskset -c "$pin" "$work/ab_passes" "${3:-3}" "${4:-0}"
else
  "$work/ab_passes" "${3:-3}" "${4:-0}"
fi
