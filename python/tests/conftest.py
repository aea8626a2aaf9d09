"""Shared fixtures of the package's tests: test signals and the command
line tool, whose bits the package's must equal."""
import os
import subprocess

import numpy as np
import pytest


def tones(n, seed=3):
    """Two tones, a trend and some noise: modes for every rule to stop on."""
    t = np.arange(n, dtype=np.float64)
    noise = np.random.default_rng(seed).uniform(-1.0, 1.0, n)
    return np.sin(t / 6.1 * 2 * np.pi) + 0.8 * np.sin(t / 37.0 * 2 * np.pi) + 0.2 * noise - 0.009 * t


@pytest.fixture
def tool():
    """run(x, *options) -> the columns the command line writes, (N, K); x
    one column (N,), or K columns given as rows (K, N)."""
    path = os.environ.get("VELSIFT_TOOL", "")
    if not path:
        pytest.skip("the command line tool is not built (VELSIFT_TOOL unset)")

    def run(x, *options):
        columns = np.asarray(x, dtype=np.float64)
        lines = columns.reshape(-1, 1) if columns.ndim == 1 else columns.T
        text = "".join(",".join(repr(float(v)) for v in line) + "\n" for line in lines)
        done = subprocess.run([path, "--quiet", *options], input=text, capture_output=True,
                              text=True, check=True)
        return np.loadtxt(done.stdout.splitlines(), delimiter=",", ndmin=2)
    return run
