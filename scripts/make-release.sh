#!/usr/bin/env bash
# Makes the Windows release of velsift: build/velsift-<version>-windows.zip
# holding one folder velsift/ (the name MATLAB's `ver velsift` looks for) with
#
#   velsift.mexw64  velsift.mexw32  the MEX modules (scripts/build-windows.sh):
#   velsift_eemd.mexw64 ...         velsift, velsift_eemd, velsift_ceemdan,
#   velsift_hht_mex.mexw32          velsift_sift and velsift_hht_mex, 64- and 32-bit
#   velsift.m  velsift_eemd.m       their help texts, which `help NAME` prints
#   velsift_ceemdan.m  velsift_sift.m  velsift_hht_mex.m
#   velsift_emd.m  velsift_hht.m    the front ends with name-value options
#   Contents.m                      the toolbox name and version that `ver` shows
#   README.md  LICENSE
#   SHA256SUMS                      checksums of the twenty files above (sha256sum -c)
#
# Usage: scripts/make-release.sh [--out DIR] [--no-build]
#
#   --out DIR    the builds are in DIR/win64 and DIR/win32, and the zip goes
#                to DIR (default: build)
#   --no-build   package the modules already built instead of (re)building them
#
# The version is project()'s in CMakeLists.txt, read from the Contents.m the
# builds made from it; the zip's time stamps are the release date in that
# file, so the same modules give the same zip.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

out=$root/build
build=1
while [ "$#" -gt 0 ]; do
  case "$1" in
    --out) out=${2:?--out needs a folder}; shift 2 ;;
    --no-build) build=0; shift ;;
    -h|--help) sed -n '2,23p' "$0"; exit 0 ;;
    *) echo "make-release.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
mkdir -p "$out"
out=$(cd "$out" && pwd)

fail() {
  echo "make-release.sh: $*" >&2
  exit 1
}

if [ "$build" = 1 ]; then
  bash "$root/scripts/build-windows.sh" --out "$out"
fi
modules=(velsift velsift_eemd velsift_ceemdan velsift_sift velsift_hht_mex)
for module in "${modules[@]}"; do
  for path in "$out/win64/$module.mexw64" "$out/win32/$module.mexw32"; do
    [ -f "$path" ] || fail "$path is missing (run scripts/build-windows.sh --out $out)"
  done
done

# Contents.m is made by each build from matlab/Contents.m.in with the version
# of project() in CMakeLists.txt and its release date. MATLAB's `ver` reads
# its line 2: "% Version <version> <dd-Mmm-yyyy>".
contents=$out/win64/matlab/Contents.m
[ -f "$contents" ] || fail "$contents is missing (run scripts/build-windows.sh --out $out)"
cmp -s "$contents" "$out/win32/matlab/Contents.m" ||
  fail "the two builds made different Contents.m files: build both again (scripts/build-windows.sh --out $out)"
contents_line=$(sed -n '2p' "$contents")
if [[ ! "$contents_line" =~ ^%\ Version\ ([0-9][0-9.]*)\ ([0-3][0-9])-(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)-([0-9]{4})$ ]]; then
  fail "line 2 of $contents is not \"% Version <version> <dd-Mmm-yyyy>\": $contents_line"
fi
version=${BASH_REMATCH[1]}
release_date="${BASH_REMATCH[4]}-${BASH_REMATCH[3]}-${BASH_REMATCH[2]} 00:00:00 UTC"

name=velsift
stage=$out/velsift-release-staging
zip=$out/velsift-$version-windows.zip
rm -rf "$stage"
mkdir -p "$stage/$name"
files=()
for module in "${modules[@]}"; do
  files+=("$module.mexw64" "$module.mexw32" "$module.m")
  cp "$out/win64/$module.mexw64" "$out/win32/$module.mexw32" "$root/matlab/$module.m" "$stage/$name/"
done
files+=(velsift_emd.m velsift_hht.m Contents.m README.md LICENSE)
cp "$root/matlab/velsift_emd.m" "$root/matlab/velsift_hht.m" "$contents" "$root/README.md" "$root/LICENSE" "$stage/$name/"
(cd "$stage/$name" && chmod 644 "${files[@]}" && sha256sum "${files[@]}" > SHA256SUMS)

rm -f "$zip"
entries=()
for file in "${files[@]}" SHA256SUMS; do
  entries+=("$name/$file")
done
(cd "$stage" && cmake -E tar cf "$zip" --format=zip --mtime="$release_date" "${entries[@]}")
rm -rf "$stage"

echo "make-release.sh: $zip"
unzip -l "$zip" 2>/dev/null || true
