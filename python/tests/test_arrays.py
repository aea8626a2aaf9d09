"""What the calls take and give back: any real dtype, byte order and
stride, the caller's array untouched and not copied when it is C-contiguous
float64; no reference or memory kept over many calls."""
import gc
import sys
import tracemalloc

import numpy as np
import pytest

import velsift
from conftest import tones

X = tones(200)
CALLS = [
    lambda x: velsift.emd(x),
    lambda x: velsift.eemd(x, ensemble_size=2, threads=1),
    lambda x: velsift.ceemdan(x, ensemble_size=2, threads=1),
]


def same(a, b):
    return all(np.array_equal(p, q) and p.dtype == q.dtype for p, q in zip(a[:2], b[:2])) \
        and a[2] == b[2]


@pytest.mark.parametrize("call", CALLS)
def test_dtypes_and_strides_give_the_float64_bits(call):
    ints = np.round(X * 100).astype(np.int16)
    wide = np.stack([X, -X]).T.copy()  # (N, 2): its columns are strided rows
    cases = [
        (X.astype(np.float32), X.astype(np.float32).astype(np.float64)),
        (ints, ints.astype(np.float64)),
        (X.astype(">f8"), X),
        (X.astype(">f4"), X.astype(np.float32).astype(np.float64)),
        (np.repeat(X, 3)[::3], X),
        (X[::-1], X[::-1].copy()),
        (list(X), X),
        (wide.T, np.stack([X, -X])),
        (np.asfortranarray(np.stack([X, -X])), np.stack([X, -X])),
    ]
    for given, plain in cases:
        assert same(call(given), call(plain))


def test_the_callers_array_is_left_as_it_was():
    x = X.copy()
    for call in CALLS:
        call(x)
        assert np.array_equal(x, X)


def test_a_contiguous_float64_signal_is_not_copied():
    n = 200_000
    x = tones(n)
    # The outputs, one IMF and the residual, are 2 N doubles; a copy of x
    # would be one N more.
    for signal, least in ((x, 0), (x.astype(np.float32), n * 8)):
        tracemalloc.start()
        imfs, residual, _ = velsift.emd(signal, max_num_imf=1, stop="fixed")
        peak = tracemalloc.get_traced_memory()[1]
        tracemalloc.stop()
        assert imfs.shape == (1, n)
        del imfs, residual
        assert 2 * n * 8 + least <= peak < 2.5 * n * 8 + least


@pytest.mark.parametrize("call", CALLS)
def test_no_reference_is_kept(call):
    x = X.copy()
    before = sys.getrefcount(x)
    for _ in range(50):
        imfs, residual, info = call(x)
    assert sys.getrefcount(x) == before
    # The results are the caller's alone (getrefcount's argument the other).
    assert sys.getrefcount(info) == 2
    assert sys.getrefcount(residual) == 2 and sys.getrefcount(imfs) == 2


def rss_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * 4096


def test_many_calls_keep_no_memory():
    rows = np.stack([tones(2000, seed=s) for s in range(4)])
    calls = [lambda: velsift.emd(rows), lambda: velsift.eemd(rows[0], ensemble_size=2),
             lambda: velsift.emd(np.tile([0.0, 1.5e308, 0.0, -1.5e308], 500)),
             lambda: velsift.emd(rows[0], stop="x"), lambda: velsift.hht(rows, method="dq"),
             lambda: velsift.hht(np.ones(2000))]

    def run(times):
        for _ in range(times):
            for call in calls:
                try:
                    call()
                except ValueError:
                    pass

    run(50)  # the allocator's pools and numpy's caches warmed up
    gc.collect()
    tracemalloc.start()
    rss = rss_bytes()
    first = tracemalloc.get_traced_memory()[0]
    run(500)
    gc.collect()
    grown_python = tracemalloc.get_traced_memory()[0] - first
    tracemalloc.stop()
    grown_rss = rss_bytes() - rss
    # 500 rounds of 4 calls: a leak of one 2000-sample buffer a call would be 32 MB.
    assert grown_python < 64 * 1024
    assert grown_rss < 4 * 1024 * 1024
