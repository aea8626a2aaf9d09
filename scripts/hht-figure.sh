#!/usr/bin/env bash
# Draws the README's Hilbert-Huang figure: the weekly Mauna Loa CO2 record
# decomposed by velsift, the Hilbert spectrum of its IMFs (velsift --hht dq)
# and the Fourier spectrum of the same IMFs summed, into
# build/velsift_hht.png (or the file given).
#
#   scripts/hht-figure.sh [OUTPUT.png]
#
# Needs the built tool (build/velsift: cmake -S . -B build && cmake --build
# build --target velsift), python3 and gnuplot (package gnuplot-nox).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/velsift_hht.png}
tool=$root/build/velsift
for need in "$tool" python3 gnuplot; do
  if ! command -v "$need" >/dev/null 2>&1; then
    echo "hht-figure.sh: $need not found (build velsift; sudo apt-get install python3 gnuplot-nox)" >&2
    exit 1
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 52.1775 weeks a year: frequencies in cycles per year. 8 columns with end
# condition 1: IMFs 1 .. 7 and the rising trend as the residue.
"$tool" --bc 1 --imfs 8 --quiet "$root/data/co2_weekly.csv" > "$work/imfs.csv"
"$tool" --hht dq --bc 1 --sample-rate 52.1775 "$work/imfs.csv" > "$work/hht.csv"

python3 - "$work" <<'PY'
import csv, math, sys
work = sys.argv[1]
imfs = [[float(v) for v in r] for r in csv.reader(open(work + "/imfs.csv"))]
hht = [[float(v) for v in r] for r in csv.reader(open(work + "/hht.csv"))]
n, k = len(imfs), len(imfs[0])
year = lambda i: 1958 + (87 + 7 * i) / 365.25
# The annual IMF (IMF 3) and its amplitude.
with open(work + "/annual.txt", "w") as f:
    for i in range(n):
        f.write("%.5f %.6g %.6g\n" % (year(i), imfs[i][2], hht[i][4]))
# The Hilbert spectrum: each IMF's frequency against time, energy a^2 in dB.
with open(work + "/spectrum.txt", "w") as f:
    for c in range(k - 1):
        for i in range(n):
            a, fr = hht[i][2 * c], hht[i][2 * c + 1]
            if a > 0:
                f.write("%.5f %.5g %.4g\n" % (year(i), fr, 10 * math.log10(a * a)))
        f.write("\n")
# The Fourier amplitude spectrum of the IMFs summed (the record less its trend).
x = [sum(r[:-1]) for r in imfs]
with open(work + "/fourier.txt", "w") as f:
    for j in range(1, 601):
        fr = j * 0.005
        w = 2 * math.pi * fr / 52.1775
        re = sum(v * math.cos(w * i) for i, v in enumerate(x))
        im = sum(v * math.sin(w * i) for i, v in enumerate(x))
        f.write("%.4f %.6g\n" % (fr, 2 * math.hypot(re, im) / n))
PY

gnuplot <<GP
set terminal pngcairo size 900,900 font "sans,10"
set output "$out"
set multiplot layout 3,1
set lmargin 10
set rmargin 14
set title "IMF 3 of the weekly Mauna Loa CO2 record and its amplitude (dq)"
set xlabel "year"
set ylabel "ppmv"
set xrange [1958:2002]
set yrange [-5:6.5]
set key top right horizontal
plot "$work/annual.txt" using 1:2 with lines lc rgb "#4a6fa5" title "IMF 3", \
     "" using 1:3 with lines lw 2 lc rgb "#c0392b" title "amplitude"
set title "Hilbert spectrum: instantaneous frequency of IMFs 1-7, energy a^2 in dB"
set ylabel "cycles per year"
set yrange [0:3]
unset key
set cblabel "dB"
set cbrange [-20:12]
set palette rgbformulae 33,13,10
plot "$work/spectrum.txt" using 1:2:3 with points pt 7 ps 0.25 palette notitle
set title "Fourier amplitude spectrum of the same IMFs summed"
set xlabel "cycles per year"
set ylabel "ppmv"
set xrange [0:3]
set yrange [*:*]
set logscale y
unset colorbox
plot "$work/fourier.txt" using 1:2 with lines lc rgb "#2c3e50" notitle
unset multiplot
GP
echo "hht-figure.sh: $out"
