#!/usr/bin/env bash
# Builds velsift and runs every test: unit tests, the golden decompositions,
# the command line end to end, and the host tests whose hosts are installed.
#
#   ./test.sh              Release build in build/, all tests
#   ./test.sh --sanitize   the same under AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan/
#   ./test.sh --tsan       the same under ThreadSanitizer, in build-tsan/
#   ./test.sh --fuzz       the fuzz targets for a bounded time each (scripts/fuzz.sh)
#
# Missing Debian packages are installed when run as root; otherwise the script
# says which to install.
set -euo pipefail
cd "$(dirname "$0")"

sanitize=0
tsan=0
for arg in "$@"; do
  case "$arg" in
    --sanitize) sanitize=1 ;;
    --tsan) tsan=1 ;;
    --fuzz) exec bash scripts/fuzz.sh ;;
    -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
    *) echo "test.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

packages=(cmake make g++ googletest libgtest-dev libgmock-dev libbenchmark-dev python3
          octave octave-dev octave-parallel gnuplot-nox valgrind mingw-w64 unzip wine wine64 wine32:i386)
# The 32-bit Wine comes from Debian's i386 architecture, which apt must know first.
if [ "$(id -u)" -eq 0 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
bash scripts/ensure-packages.sh "${packages[@]}"

jobs=$(nproc 2>/dev/null || echo 2)
if [ "$tsan" = 1 ]; then
  dir=build-tsan
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELSIFT_SANITIZE=thread
         -DVELSIFT_WITH_OCTAVE=OFF -DVELSIFT_BUILD_BENCH=OFF)
  export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
elif [ "$sanitize" = 1 ]; then
  dir=build-asan
  # Sanitized code cannot be loaded into a host program that is not, so the
  # host tests run in the plain build only.
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELSIFT_SANITIZE=address,undefined
         -DVELSIFT_WITH_OCTAVE=OFF -DVELSIFT_BUILD_BENCH=OFF)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
  dir=build
  flags=(-DCMAKE_BUILD_TYPE=Release)
fi

cmake -S . -B "$dir" "${flags[@]}" -DVELSIFT_BUILD_TESTS=ON >/dev/null
cmake --build "$dir" -j"$jobs"
ctest --test-dir "$dir" -j"$jobs" --output-on-failure --timeout 900
