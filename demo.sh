#!/usr/bin/env bash
# demo.sh [INPUT]
#
# Builds the velsift command-line tool and prints the summary of one
# decomposition with the default options (--bc 2 --spline 2, automatic number
# of IMFs, 10 iterations): per column its RMS, zero crossings and mean period.
# Without INPUT it decomposes data/co2_weekly.csv, the weekly Mauna Loa CO2
# record 1958-2001. INPUT is any file of numbers the tool reads.
#
# On a fresh Debian machine it first installs what the build needs (cmake,
# g++, make; as root, or it says what to install). The build goes to build/,
# as a Release build of the tool alone; a build/ that is already configured is
# reused as it is.
set -euo pipefail

usage() {
    echo "usage: $0 [INPUT]" >&2
    exit 2
}

[ "$#" -le 1 ] || usage
case "${1:-}" in
    -h|--help) usage ;;
esac

# Resolve INPUT against the caller's folder before moving to the script's.
input=""
if [ "$#" -eq 1 ]; then
    if [ ! -f "$1" ] || [ ! -r "$1" ]; then
        echo "demo.sh: cannot read $1" >&2
        exit 1
    fi
    input=$(cd "$(dirname -- "$1")" && pwd)/$(basename -- "$1")
fi

cd "$(dirname -- "${BASH_SOURCE[0]}")"
root=$(pwd)

bash "$root/scripts/ensure-packages.sh" cmake g++ make

build="$root/build"
log="$build/demo-build.log"
mkdir -p "$build"
jobs=$(nproc 2>/dev/null || echo 2)

echo "Building velsift (build/velsift) ..." >&2
if ! {
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
            -DVELSIFT_BUILD_TESTS=OFF -DVELSIFT_BUILD_BENCH=OFF
    fi
    cmake --build "$build" --target velsift -j "$jobs"
} >"$log" 2>&1; then
    echo "demo.sh: the build failed; the last lines of $log:" >&2
    tail -n 30 "$log" >&2
    exit 1
fi

if [ -z "$input" ]; then
    input="$root/data/co2_weekly.csv"
    echo "Weekly Mauna Loa CO2 in ppmv, 1958-03-29 to 2001-12-29 (2284 weeks, Keeling and Whorf; data/README.md), decomposed with the default options:"
else
    echo "$input, decomposed with the default options:"
fi
"$build/velsift" --summary "$input"
