#!/usr/bin/env bash
# scripts/valgrind-octave.sh [MEX_FOLDER [WORK_FOLDER]]
#
# Runs a set of velsift, velsift_eemd, velsift_ceemdan, velsift_sift and velsift_hht_mex calls in GNU Octave
# (tests/valgrind/velsift_memcheck_calls.m: good and bad inputs, early stops,
# every option) under Valgrind's memcheck, and fails when memcheck finds an
# invalid read or write, an invalid free, a use of an uninitialised value or a
# definite leak whose stack reaches one of the modules or our sources.
# Octave's own reports are counted and shown, not failed on (tests/valgrind/
# octave.supp silences the known ones). Also fails when a call does not do
# what it should.
#
#   MEX_FOLDER   the folder of the .mex modules (default build/octave)
#   WORK_FOLDER  where the report goes (default build/valgrind)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mex_folder=$(cd "${1:-$root/build/octave}" && pwd)
work=${2:-$root/build/valgrind}
mkdir -p "$work"
work=$(cd "$work" && pwd)

for module in velsift velsift_eemd velsift_ceemdan velsift_sift velsift_hht_mex; do
  if [ ! -f "$mex_folder/$module.mex" ]; then
    echo "valgrind-octave.sh: no $module.mex in $mex_folder (build with Octave's development files)" >&2
    exit 2
  fi
done
for tool in valgrind octave-cli python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "valgrind-octave.sh: $tool is not installed" >&2
    exit 2
  fi
done

xml="$work/memcheck.xml"
log="$work/octave.log"
rm -f "$xml"
start=$(date +%s)
# One BLAS thread: fewer threads for memcheck to serialise.
status=0
OPENBLAS_NUM_THREADS=1 OMP_NUM_THREADS=1 valgrind --tool=memcheck \
  --xml=yes --xml-file="$xml" \
  --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite \
  --suppressions="$root/tests/valgrind/octave.supp" \
  --child-silent-after-fork=yes --num-callers=30 \
  octave-cli --no-gui --norc --quiet --no-window-system \
  --eval "addpath('$root/tests/valgrind'); addpath('$mex_folder'); velsift_memcheck_calls()" \
  >"$log" 2>&1 || status=$?
seconds=$(( $(date +%s) - start ))

cat "$log"
if [ "$status" -ne 0 ]; then
  echo "valgrind-octave.sh: Octave ended with status $status (a call failed its check)" >&2
  exit 1
fi
python3 "$root/tests/valgrind/memcheck_report.py" "$xml" "$root"
echo "valgrind-octave.sh: memcheck of the Octave calls took $seconds s"
