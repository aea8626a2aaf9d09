#!/usr/bin/env bash
# demo.sh [--column C] [INPUT]
# demo.sh --ensemble
#
# Builds velsift and decomposes a signal with end condition 1 (modified linear
# extrapolation), not-a-knot splines, the automatic number of IMFs and 10
# sifting passes, printing per column its RMS, zero crossings and mean period.
# Without INPUT it decomposes data/co2_weekly.csv, the weekly Mauna Loa CO2
# record 1958-2001. INPUT is read as velsift reads it: one number a line, or
# one line of numbers; a table of several columns is refused unless
# --column C chooses its field C (1 is the first), as velsift --column does.
#
# With --ensemble it shows mode mixing instead: a slow sine with bursts of a
# fast one on two of its crests, decomposed by EMD (velsift) and by EEMD
# (velsift_eemd, 100 members), with the distance of each method's modes from
# the two components.
#
# When GNU Octave is installed the demo runs in Octave through the MEX modules
# and also draws build/velsift_demo.png (the signal, every IMF and the
# residue) or build/velsift_ensemble_demo.png (the signal and each method's
# burst and slow modes); otherwise it says how to install Octave and runs the
# command line.
#
# Run as root on a fresh Debian machine, it first installs what the build
# and the figure need (cmake, g++, make, octave, octave-dev, gnuplot-nox). As
# anyone else it says what to install: the build tools are required, Octave
# is not. The build goes to build/, Release; a build/ that is already
# configured is reused (configured again only to add the Octave modules).
set -euo pipefail

usage() {
    echo "usage: $0 [--column C] [INPUT] | $0 --ensemble" >&2
    exit 2
}

ensemble=0
column=""
case "${1:-}" in
    -h|--help) usage ;;
    --ensemble) ensemble=1; shift; [ "$#" -eq 0 ] || usage ;;
    --column)
        [ "$#" -ge 2 ] || usage
        if ! [[ "$2" =~ ^[1-9][0-9]{0,8}$ ]]; then
            echo "demo.sh: --column must be a whole number of at least 1, not '$2'" >&2
            exit 2
        fi
        column=$2
        shift 2
        ;;
esac
[ "$#" -le 1 ] || usage
case "${1:-}" in
    -*) usage ;;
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

build_packages=(cmake g++ make)
octave_packages=(octave octave-dev gnuplot-nox)
if [ "$(id -u)" -eq 0 ]; then
    bash "$root/scripts/ensure-packages.sh" "${build_packages[@]}" "${octave_packages[@]}"
else
    bash "$root/scripts/ensure-packages.sh" "${build_packages[@]}"
fi

with_octave=0
if command -v octave-cli >/dev/null 2>&1 && command -v mkoctfile >/dev/null 2>&1 &&
    command -v gnuplot >/dev/null 2>&1; then
    with_octave=1
fi

build="$root/build"
log="$build/demo-build.log"
mkdir -p "$build"
jobs=$(nproc 2>/dev/null || echo 2)

echo "Building velsift (build/velsift) ..." >&2
if ! {
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
            -DVELSIFT_BUILD_TESTS=OFF -DVELSIFT_BUILD_BENCH=OFF
    elif [ "$with_octave" = 1 ] && ! grep -q '^VELSIFT_OCTAVE_MEX_DIR:' "$build/CMakeCache.txt"; then
        # Configured before Octave was installed: look for it again.
        cmake "$build"
    fi
    cmake --build "$build" --target velsift -j "$jobs"
    if [ "$with_octave" = 1 ]; then
        cmake --build "$build" --target velsift_octave -j "$jobs"
    fi
} >"$log" 2>&1; then
    echo "demo.sh: the build failed; the last lines of $log:" >&2
    tail -n 30 "$log" >&2
    exit 1
fi

# Without Octave both demos run on the command line, after this line.
say_how_to_install_octave() {
    local missing
    missing=$(bash "$root/scripts/ensure-packages.sh" --missing "${octave_packages[@]}")
    echo "(GNU Octave is not installed, so the demo runs on the command line; for the Octave demo"
    echo " and its figure install it with: sudo apt-get install ${missing:-${octave_packages[*]}})"
}

if [ "$ensemble" = 1 ]; then
    if [ "$with_octave" = 1 ] && [ -f "$build/octave/velsift_eemd.mex" ]; then
        figure="$build/velsift_ensemble_demo.png"
        octave-cli --no-gui --norc --quiet --eval \
            "addpath('$root/matlab'); velsift_ensemble_demo('$build/octave', '$figure');" 2>&1 |
            grep -v "ignoring const execution_exception" || true
        echo "Figure of the signal and each method's burst and slow modes: $figure"
        exit 0
    fi
    if [ "$with_octave" = 0 ]; then
        say_how_to_install_octave
    fi
    # The same signal: a slow sine of period 256 with bursts of period 10 on
    # the crests of its second and fourth cycles.
    signal="$build/intermittency.txt"
    awk 'BEGIN { pi = atan2(0, -1); for (t = 0; t < 1280; t++) { p = (t % 256) / 256; c = int(t / 256);
                 b = ((c == 1 || c == 3) && p > 0.1 && p < 0.4) ? 0.3 * sin(2 * pi * t / 10) : 0;
                 printf "%.17g\n", sin(2 * pi * t / 256) + b } }' >"$signal"
    for method in emd eemd; do
        echo "$method of a slow sine with bursts on two of its five crests ($signal):"
        "$build/velsift" --method "$method" --imfs 8 --quiet --summary "$signal"
    done
    exit 0
fi

# The demo draws the bundled record against time in years, any other signal
# against the sample index.
octave_input="$input"
if [ -z "$input" ]; then
    input="$root/data/co2_weekly.csv"
    echo "Weekly Mauna Loa CO2 in ppmv, 1958-03-29 to 2001-12-29 (2284 weeks, Keeling and Whorf; data/README.md):"
fi

if [ "$with_octave" = 1 ] && [ -f "$build/octave/velsift.mex" ]; then
    figure="$build/velsift_demo.png"
    # A refusal (a table without --column, ...) prints its message and ends the demo.
    status=0
    octave-cli --no-gui --norc --quiet --eval \
        "addpath('$root/matlab'); try; velsift_demo('$build/octave', '$figure', '$octave_input'${column:+, $column}); catch err; fprintf(2, 'demo.sh: %s\n', err.message); exit(1); end" 2>&1 |
        { grep -v "ignoring const execution_exception" || true; } || status=$?
    [ "$status" = 0 ] || exit 1
    echo "Figure of the signal, every IMF and the residue: $figure"
else
    if [ "$with_octave" = 0 ]; then
        say_how_to_install_octave
    fi
    "$build/velsift" --bc 1 --spline 2 --iterations 10 --summary ${column:+--column "$column"} "$input"
fi
