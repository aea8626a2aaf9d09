#!/usr/bin/env bash
# Builds velsift and runs every test: unit tests, the golden decompositions,
# the command line end to end, and the host tests whose hosts are installed.
#
#   ./test.sh              Release build in build/, all tests
#   ./test.sh --sanitize   the same under AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan/
#   ./test.sh --tsan       the same under ThreadSanitizer, in build-tsan/
#   ./test.sh --clang      the Release build and all tests compiled by clang, in build-clang/
#   ./test.sh --fuzz       the fuzz targets for a bounded time each (scripts/fuzz.sh)
#
# As root (and in CI, CI=true) it installs every missing Debian package the
# tests use. As anyone else it needs only what the build and the core tests
# need (it says what to install when one is missing); a group of host tests
# whose packages are missing is left out, with a line saying how to enable it.
set -euo pipefail
cd "$(dirname "$0")"

sanitize=0
tsan=0
clang=0
for arg in "$@"; do
  case "$arg" in
    --sanitize) sanitize=1 ;;
    --tsan) tsan=1 ;;
    --clang) clang=1 ;;
    --fuzz) exec bash scripts/fuzz.sh ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    *) echo "test.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

# What the build and the core tests need.
core_packages=(cmake make g++ googletest libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev python3 pkg-config)
# The host tests, one group a line: "ctest names (a regular expression)|the
# packages the group needs|what it is". CMake registers a group only where it
# finds its tools; these lines say which packages give them.
host_groups=(
  "^octave_|octave octave-dev|the Octave tests"
  "^octave_(ensemble_)?demo\$|octave octave-dev gnuplot-nox|the Octave demos' figure tests"
  "^octave_.*_plot\$|octave octave-dev gnuplot-nox|the Octave figure tests of velsift_emd and velsift_hht"
  "^octave_parcellfun\$|octave octave-dev octave-parallel|the Octave parallel test"
  "^valgrind_octave\$|octave octave-dev valgrind|the Valgrind test of the Octave module"
  "^wine\\.|mingw-w64 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix unzip wine wine64 wine32:i386|the Windows tests under Wine"
  "^arm64\\.|g++-aarch64-linux-gnu qemu-user|the ARM64 tests under qemu"
  "^python\\.|python3-dev pybind11-dev python3-numpy python3-pytest|the Python package's tests"
  "^python\\.test_dask\$|python3-dask python3-distributed|the Python package's Dask tests"
  "^python\\.install\$|python3-venv python3-pip python3-setuptools python3-wheel|the Python package's pip install test"
)

exclude=()
if [ "$(id -u)" -eq 0 ] || [ "${CI:-}" = true ]; then
  packages=("${core_packages[@]}")
  for group in "${host_groups[@]}"; do
    IFS='|' read -r _ group_packages _ <<<"$group"
    read -ra names <<<"$group_packages"
    packages+=("${names[@]}")
  done
  # The 32-bit Wine comes from Debian's i386 architecture, which apt must know first.
  if [ "$(id -u)" -eq 0 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  mapfile -t packages < <(printf '%s\n' "${packages[@]}" | awk '!seen[$0]++')
  bash scripts/ensure-packages.sh "${packages[@]}"
else
  bash scripts/ensure-packages.sh "${core_packages[@]}"
  # The sanitized builds run no host tests at all.
  if [ "$sanitize" = 0 ] && [ "$tsan" = 0 ]; then
    for group in "${host_groups[@]}"; do
      IFS='|' read -r tests group_packages what <<<"$group"
      read -ra names <<<"$group_packages"
      missing=$(bash scripts/ensure-packages.sh --missing "${names[@]}")
      if [ -n "$missing" ]; then
        install="sudo apt-get install $missing"
        if [[ " $missing " == *:i386\ * ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
          install="sudo dpkg --add-architecture i386 && sudo apt-get update && $install"
        fi
        echo "skipped: $what ($install)"
        exclude+=("($tests)")
      fi
    done
  fi
fi

if [ "$clang" = 1 ]; then
  bash scripts/ensure-packages.sh clang
fi

jobs=$(nproc 2>/dev/null || echo 2)
if [ "$clang" = 1 ]; then
  dir=build-clang
  flags=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
elif [ "$tsan" = 1 ]; then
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
skip=()
if [ "${#exclude[@]}" -gt 0 ]; then
  skip=(-E "$(IFS='|'; echo "${exclude[*]}")")
fi
ctest --test-dir "$dir" -j"$jobs" --output-on-failure --timeout 900 "${skip[@]}"
