#!/usr/bin/env bash
# Makes the GNU Octave package of velsift: build/octave-package/velsift-<version>.tar.gz,
# for `pkg install velsift-<version>.tar.gz` and `pkg load velsift`. It holds
# one folder velsift-<version>/ in Octave's package layout:
#
#   DESCRIPTION  INDEX  COPYING (the LICENSE)
#   src/   the sources that cmake/module_sources.txt lists, every header of
#          arguments/, gateway/, core/, ensemble/ and include/, that list, and
#          the Makefile (hosts/octave/package/) that builds the modules it
#          lists (velsift.mex, velsift_eemd.mex, velsift_ceemdan.mex,
#          velsift_sift.mex) with mkoctfile
#   inst/  each module's help file (velsift.m, the text of `help velsift`, and
#          so on), the front ends velsift_emd.m and velsift_hht.m, the demos velsift_demo.m and
#          velsift_ensemble_demo.m, and the CO2 demo's data/co2_weekly.csv with
#          data/README.md
#
# Usage: scripts/make-octave-package.sh [--out DIR]   (default: build/octave-package)
#
# The version is project()'s in CMakeLists.txt and the date its release date;
# the files in the tarball carry that date, so the same sources give the same bytes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

out=$root/build/octave-package
while [ "$#" -gt 0 ]; do
  case "$1" in
    --out) out=${2:?--out needs a folder}; shift 2 ;;
    -h|--help) sed -n '2,19p' "$0"; exit 0 ;;
    *) echo "make-octave-package.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

fail() {
  echo "make-octave-package.sh: $*" >&2
  exit 1
}

# What build_velsift.m reads too: project(velsift VERSION x.y.z) and
# set(VELSIFT_RELEASE_DATE dd-Mmm-yyyy).
version=$(sed -n 's/^project(velsift VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
release_date=$(sed -n 's/^set(VELSIFT_RELEASE_DATE \([^) ]*\)).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] && [ -n "$release_date" ] ||
  fail "no project(velsift VERSION ...) or VELSIFT_RELEASE_DATE in $root/CMakeLists.txt"
date=$(date -u -d "$release_date" +%F) || fail "VELSIFT_RELEASE_DATE $release_date is no date"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
package=$stage/velsift-$version
mkdir -p "$package/src" "$package/inst/data"

sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$date/" "$root/hosts/octave/package/DESCRIPTION.in" > "$package/DESCRIPTION"
cp "$root/hosts/octave/package/INDEX" "$package/INDEX"
cp "$root/LICENSE" "$package/COPYING"

src=$package/src
cp "$root/hosts/octave/package/Makefile" "$root/hosts/octave/package/module_sources.awk" "$src/"
cp "$root/cmake/module_sources.txt" "$src/"
# Every source of the list, whatever its conditions: make chooses on the machine that builds.
modules=$(sed -e 's/#.*//' "$root/cmake/module_sources.txt" | awk '$1 == "module" { print $2 }')
[ -n "$modules" ] || fail "cmake/module_sources.txt names no module"
for source in $(sed -e 's/#.*//' "$root/cmake/module_sources.txt" | awk 'NF && $1 != "module" { print $1 }'); do
  [ -f "$root/$source" ] || fail "cmake/module_sources.txt names $source, which is not in the tree"
  mkdir -p "$src/$(dirname "$source")"
  cp "$root/$source" "$src/$source"
done
(cd "$root" && find arguments gateway core ensemble hht include \( -name '*.h' -o -name '*.inc' \) -type f) |
  while read -r header; do
    mkdir -p "$src/$(dirname "$header")"
    cp "$root/$header" "$src/$header"
  done
# What the CMake build makes from cmake/velsift_version.h.in.
sed -e "s/@PROJECT_VERSION@/$version/g" -e "s/@VELSIFT_RELEASE_DATE@/$release_date/g" \
  "$root/cmake/velsift_version.h.in" > "$src/include/velsift/velsift_version.h"

for module in $modules; do
  [ -f "$root/matlab/$module.m" ] || fail "module $module has no help file matlab/$module.m"
  cp "$root/matlab/$module.m" "$package/inst/"
done
cp "$root/matlab/velsift_emd.m" "$root/matlab/velsift_hht.m" "$root/matlab/velsift_demo.m" "$root/matlab/velsift_ensemble_demo.m" "$package/inst/"
cp "$root/data/co2_weekly.csv" "$root/data/README.md" "$package/inst/data/"

mkdir -p "$out"
tarball=$(cd "$out" && pwd)/velsift-$version.tar.gz
tar -C "$stage" --sort=name --mtime="$date 00:00:00 UTC" --owner=0 --group=0 --numeric-owner \
  --mode='u=rwX,go=rX' -cf - "velsift-$version" | gzip -n -9 > "$tarball.tmp"
mv "$tarball.tmp" "$tarball"
echo "$tarball"
