#!/usr/bin/env python3
"""Re-makes data/two_tones.csv: a small synthetic test signal.

2,000 samples, one per line, no header:

    x[n] = sin(2*pi*n/40) + 0.6*sin(2*pi*n/365) + 0.15*u[n],   n = 0 .. 1999

where u[n] is uniform on [-1, 1) from splitmix64 seeded with 20011229: the
top 53 bits of each output, divided by 2^53, give a value in [0, 1) that is
mapped to 2*v - 1. The generator is written out here so the noise is the same
on every machine; only integer arithmetic goes into it.

Values are written with 12 significant digits, which hides last-bit
differences between the sin() of different C libraries.

Usage: scripts/make-two-tones.py [OUTPUT]
"""
import math
import os
import sys

MASK64 = (1 << 64) - 1
SEED = 20011229
COUNT = 2000
FAST_PERIOD = 40.0
SLOW_PERIOD = 365.0
SLOW_AMPLITUDE = 0.6
NOISE_AMPLITUDE = 0.15

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUTPUT = os.path.join(HERE, os.pardir, "data", "two_tones.csv")


class SplitMix64:
    def __init__(self, seed):
        self.state = seed & MASK64

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK64
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK64
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK64
        return z ^ (z >> 31)

    def uniform_pm1(self):
        return 2.0 * ((self.next() >> 11) / 9007199254740992.0) - 1.0


def main(argv):
    output = argv[1] if len(argv) > 1 else DEFAULT_OUTPUT
    rng = SplitMix64(SEED)
    with open(output, "w", newline="\n") as f:
        for n in range(COUNT):
            x = (math.sin(2.0 * math.pi * n / FAST_PERIOD)
                 + SLOW_AMPLITUDE * math.sin(2.0 * math.pi * n / SLOW_PERIOD)
                 + NOISE_AMPLITUDE * rng.uniform_pm1())
            f.write("%.12g\n" % x)


if __name__ == "__main__":
    main(sys.argv)
