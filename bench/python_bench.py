#!/usr/bin/env python3
"""bench/python_bench.py [--quick]: velsift's Python call against the same
work in pure Python with numpy, and the call's overhead, as the Markdown
tables of docs/python.md. Run with the package importable, e.g.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_bench.py

The work: EMD with end condition 'none', natural splines and a fixed 10
passes per IMF, on one thread. The numpy version below is ours, written
for this comparison from the definitions (extrema by comparisons, the
natural spline by its tridiagonal system); its results agree with
velsift's to rounding, as the table's last column shows.
"""
import sys
import time

import numpy as np

import velsift
from velsift import _velsift

KEYWORDS = dict(end_condition="none", interpolation="natural", stop="fixed", sift_iterations=10,
                max_num_extrema=None, max_energy_ratio=None, measure=False, threads=1)


def signal(n):
    t = np.arange(n, dtype=np.float64)
    noise = np.random.default_rng(1).standard_normal(n)
    return np.sin(t / 9.0) + 0.6 * np.sin(t / 71.0) + 0.3 * noise


def natural_spline(knots, values, n):
    """The natural cubic spline through (knots, values) at 0 .. n-1, its end
    pieces run on past the outermost knots."""
    h = np.diff(knots).astype(np.float64)
    slope = np.diff(values) / h
    m = np.zeros(len(knots))
    if len(knots) > 2:
        # Thomas's algorithm on the interior second derivatives.
        diag = 2.0 * (h[:-1] + h[1:])
        rhs = 6.0 * np.diff(slope)
        lower = h[:-1].tolist()
        upper = h[1:].tolist()
        d = diag.tolist()
        r = rhs.tolist()
        for i in range(1, len(d)):
            w = lower[i] / d[i - 1]
            d[i] -= w * upper[i - 1]
            r[i] -= w * r[i - 1]
        x = [0.0] * len(d)
        x[-1] = r[-1] / d[-1]
        for i in range(len(d) - 2, -1, -1):
            x[i] = (r[i] - upper[i] * x[i + 1]) / d[i]
        m[1:-1] = x
    t = np.arange(n, dtype=np.float64)
    i = np.clip(np.searchsorted(knots, t, side="right") - 1, 0, len(knots) - 2)
    x0, x1, hi = knots[i], knots[i + 1], h[i]
    a, b = x1 - t, t - x0
    return (m[i] * a ** 3 + m[i + 1] * b ** 3) / (6.0 * hi) \
        + (values[i] / hi - m[i] * hi / 6.0) * a + (values[i + 1] / hi - m[i + 1] * hi / 6.0) * b


def numpy_emd(x, imfs, passes):
    """The IMFs and the residue, each IMF `passes` sifting passes."""
    n = len(x)
    r = x.copy()
    out = []
    for _ in range(imfs):
        h = r.copy()
        for _ in range(passes):
            inner = h[1:-1]
            maxima = np.flatnonzero((inner > h[:-2]) & (inner > h[2:])) + 1
            minima = np.flatnonzero((inner < h[:-2]) & (inner < h[2:])) + 1
            upper = natural_spline(maxima, h[maxima], n)
            lower = natural_spline(minima, h[minima], n)
            h = h - (lower + upper) * 0.5
        out.append(h)
        r = r - h
    return np.array(out), r


def median_seconds(call, repeats):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return float(np.median(times))


def overhead_table(quick):
    print("| N | Python call | the engine alone | overhead |")
    print("|---:|---:|---:|---:|")
    for n in (100, 1000, 10_000, 100_000, 1_000_000):
        x = signal(n)
        k = max(1, n.bit_length() - 1)
        settings = (0, 3, k, 1, 0, 10, 100, 0.2, 4, 0.05, 0.5, 0.05, -1, 0.0, 0)
        repeats = max(3, int(2e6 // n) // (10 if quick else 1))
        rounds = []
        for _ in range(5):  # alternated, so that a slow stretch of the machine hits both
            call = median_seconds(lambda: velsift.emd(x, **KEYWORDS), repeats)
            engine = float(np.median(_velsift.sift_seconds(x.reshape(1, -1), settings, 1,
                                                           repeats)))
            rounds.append((call, engine))
        call, engine = np.median(np.array(rounds), axis=0)
        print(f"| {n:,} | {call * 1e6:,.1f} µs | {engine * 1e6:,.1f} µs | "
              f"{(call - engine) * 1e6:.2f} µs |")


def numpy_table(quick):
    print("| N | velsift | numpy (ours) | numpy / velsift | max difference |")
    print("|---:|---:|---:|---:|---:|")
    for n in (1000, 10_000, 100_000):
        x = signal(n)
        repeats = 3 if quick or n >= 100_000 else 7
        keywords = dict(KEYWORDS, max_num_imf=4)
        fast = median_seconds(lambda: velsift.emd(x, **keywords), repeats * 10)
        slow = median_seconds(lambda: numpy_emd(x, 4, 10), repeats)
        imfs, residual, _ = velsift.emd(x, **keywords)
        ours, rest = numpy_emd(x, 4, 10)
        difference = max(np.max(np.abs(imfs - ours)), np.max(np.abs(residual - rest)))
        print(f"| {n:,} | {fast * 1e3:,.2f} ms | {slow * 1e3:,.1f} ms | {slow / fast:,.0f} | "
              f"{difference:.1e} |")


if __name__ == "__main__":
    quick = "--quick" in sys.argv[1:]
    print("Call overhead: emd as above, the automatic IMF count, median times.\n")
    overhead_table(quick)
    print("\nvelsift against numpy: 4 IMFs of 10 passes each.\n")
    numpy_table(quick)
