"""hht: the command line's --hht bits for the same settings, the spectrum's
keywords reaching the library, a tone's constant frequency, every refusal,
and the GIL released during the analysis."""
import sys
import threading
import time

import numpy as np
import pytest

import velsift
from conftest import tones

# Two tones on a random walk: three IMFs.
X = tones(400) + np.random.default_rng(1).standard_normal(400).cumsum() * 0.1
IMFS = velsift.emd(X)[0]
METHODS = ["hilbert", "nht", "dq", "gzc"]


def same_bits(a, b):
    a, b = np.asarray(a), np.asarray(b)
    return a.shape == b.shape and np.array_equal(a.view(np.uint64), b.view(np.uint64))


def needs_fft(method):
    if method in ("hilbert", "nht") and not velsift._velsift.hht_has_fft:
        pytest.skip("this build has no FFTW: hilbert and nht are refused")


# (hht keywords, the command line's options for the same analysis).
CASES = [
    ("hilbert", {}, []),
    ("hilbert", {"fs": 1000.0}, ["--sample-rate", "1000"]),
    ("nht", {"fs": 2.5, "interpolation": "clamped"}, ["--sample-rate", "2.5", "--spline", "1"]),
    ("nht", {}, []),
    ("dq", {}, []),
    ("dq", {"fs": 52.1775, "end_condition": "extrapolation", "interpolation": "pchip"},
     ["--sample-rate", "52.1775", "--bc", "1", "--spline", "pchip"]),
    ("gzc", {"fs": 100, "end_condition": "none", "interpolation": "natural"},
     ["--sample-rate", "100", "--bc", "0", "--spline", "3"]),
    ("gzc", {}, []),
]


@pytest.mark.parametrize("method,keywords,options", CASES)
def test_hht_has_the_command_lines_bits(tool, method, keywords, options):
    needs_fft(method)
    fs = keywords.pop("fs", None)
    # emd's IMFs straight in, as a user chains the calls.
    result = velsift.hht(*velsift.emd(X)[:1], fs, method=method, **keywords)
    columns = tool(IMFS, "--hht", method, *options)
    assert columns.shape == (400, 2 * len(IMFS)) and len(IMFS) >= 3
    assert same_bits(result.amplitude, columns[:, 0::2].T)
    assert same_bits(result.inst_freq, columns[:, 1::2].T)
    assert same_bits(result.inst_energy, result.amplitude * result.amplitude)
    marginal = tool(IMFS, "--hht", method, "--marginal", *options)
    assert same_bits(result.f, marginal[:, 0]) and same_bits(result.marginal, marginal[:, 1])
    assert np.count_nonzero(result.marginal) > 3
    # The matrix summed over time, in numpy's order of additions.
    assert np.allclose(result.spectrum.sum(axis=1), result.marginal, rtol=1e-12, atol=0)


@pytest.mark.parametrize("method", METHODS)
def test_a_row_alone_is_its_row_of_all(method):
    needs_fft(method)
    every = velsift.hht(IMFS, 7.0, method=method)
    for k in (0, len(IMFS) - 1):
        one = velsift.hht(IMFS[k], 7.0, method=method)
        assert one.amplitude.shape == (400,) and one.spectrum.shape == (101, 400)
        for name in ("amplitude", "phase", "inst_freq", "inst_energy"):
            assert same_bits(getattr(one, name), getattr(every, name)[k])


@pytest.mark.parametrize("method", METHODS)
def test_a_tones_frequency_and_amplitude_are_constant(method):
    needs_fft(method)
    n, fs = 1000, 100.0
    x = 0.8 * np.cos(2 * np.pi * np.arange(n) / 20)  # 5 Hz, 50 whole periods
    spectrum, f, t, inst_freq, inst_energy = velsift.hht(x, fs, method=method)
    middle = slice(n // 20, n - n // 20)
    assert np.max(np.abs(inst_freq[middle] / 5.0 - 1)) < 1e-6
    assert np.max(np.abs(inst_energy[middle] / 0.64 - 1)) < 1e-6
    assert same_bits(t, np.arange(n) / fs) and f[10] == 5.0 and len(f) == 101
    # All of its energy in the bin of 5 Hz.
    assert np.array_equal(np.flatnonzero(spectrum[:, middle].any(axis=1)), [10])
    assert np.array_equal(spectrum[10, middle], inst_energy[middle])
    phase = velsift.hht(x, fs, method=method).phase
    assert np.max(np.abs(np.diff(phase[middle]) - 2 * np.pi / 20)) < 1e-6


def test_the_spectrums_keywords_reach_the_library():
    # A tone of 5 Hz, energy 1, beside one of 20 Hz, energy 1e-4 (-40 dB).
    n, fs = 2000, 100.0
    t = np.arange(n) / fs
    rows = np.stack([np.cos(2 * np.pi * 20 * t) * 0.01, np.cos(2 * np.pi * 5 * t)])
    plain = velsift.hht(rows, fs, method="dq")
    assert plain.settings["frequency_limits"] == (0.0, 50.0) and plain.spectrum.shape == (101, n)
    narrow = velsift.hht(rows, fs, method="dq", frequency_limits=(4, 6),
                         frequency_resolution=0.25)
    assert np.array_equal(narrow.f, 4 + np.arange(9) * 0.25)
    assert np.array_equal(narrow.marginal, plain.marginal[10] * (np.arange(9) == 4))
    cleared = velsift.hht(rows, fs, method="dq", min_threshold=-20)
    assert plain.marginal[40] > 0 and cleared.marginal[40] == 0
    assert cleared.marginal[10] == plain.marginal[10] > 0
    lean = velsift.hht(rows, fs, method="dq", spectrum=False)
    assert lean.spectrum is None and same_bits(lean.marginal, plain.marginal)


# Finite samples whose analytic signal's amplitude is beyond the double range.
HUGE = np.sin(np.arange(100) / 3.3) * 1.7e308

# (call, exception, words of the message).
REFUSALS = [
    (lambda: velsift.hht(IMFS + 1j), TypeError, "imfs must be real, not complex"),
    (lambda: velsift.hht(np.zeros((2, 3, 40))), ValueError,
     "imfs of several channels (2, 3, 40): analyse one channel at a time"),
    (lambda: velsift.hht(IMFS[:0]), ValueError, "imfs is empty (0, 400)"),
    (lambda: velsift.hht([1.0, 2.0], method="dq"), ValueError, "a column needs at least 3 samples"),
    (lambda: velsift.hht(np.where(np.arange(400) == 7, np.nan, IMFS), method="gzc"), ValueError,
     "a sample is not finite: imfs[0, 7] is nan"),
    (lambda: velsift.hht(np.where(np.arange(4) == 2, -np.inf, [1.0, 2.0, 0.0, 3.0]), method="dq"), ValueError,
     "a sample is not finite: imfs[2] is -inf"),
    (lambda: velsift.hht(np.vstack([IMFS, np.zeros(400)]), method="dq"), ValueError,
     "a column is constant: imfs[%d] is constant and has no frequency" % len(IMFS)),
    (lambda: velsift.hht(np.ones(5), method="dq"), ValueError, "a column is constant: imfs is constant"),
    (lambda: velsift.hht(IMFS, method="fft"), ValueError, "method must be one of 'hilbert'"),
    (lambda: velsift.hht(IMFS, method=3), TypeError, "method must be a string"),
    (lambda: velsift.hht(IMFS, 0), ValueError, "fs must be above 0, not 0.0"),
    (lambda: velsift.hht(IMFS, float("inf")), ValueError, "fs must be finite"),
    (lambda: velsift.hht(IMFS, "100"), TypeError, "fs must be a real number"),
    (lambda: velsift.hht(IMFS, frequency_limits=(0.3, 0.1)), ValueError,
     "frequency_limits must be (fmin, fmax) with 0 <= fmin < fmax, not (0.3, 0.1)"),
    (lambda: velsift.hht(IMFS, frequency_limits=(-0.1, 0.1)), ValueError, "0 <= fmin < fmax"),
    (lambda: velsift.hht(IMFS, frequency_limits=0.5), TypeError, "frequency_limits must be a pair"),
    (lambda: velsift.hht(IMFS, frequency_limits=(0, 1, 2)), TypeError, "must be a pair"),
    (lambda: velsift.hht(IMFS, frequency_limits=(0, np.nan)), ValueError,
     "frequency_limits[1] must be finite"),
    (lambda: velsift.hht(IMFS, frequency_resolution=0), ValueError,
     "frequency_resolution must be above 0"),
    (lambda: velsift.hht(IMFS, method="dq", frequency_resolution=4e-6), ValueError,
     "frequency_resolution 4e-06 makes more than 100000 bins"),
    (lambda: velsift.hht(IMFS, min_threshold=float("nan")), ValueError,
     "min_threshold must be finite or -inf, not nan"),
    (lambda: velsift.hht(IMFS, min_threshold=float("inf")), ValueError, "finite or -inf"),
    (lambda: velsift.hht(IMFS, min_threshold="-10"), TypeError, "min_threshold must be a real"),
    (lambda: velsift.hht(IMFS, max_rounds=0), ValueError, "max_rounds must be a whole number from 1 to 100"),
    (lambda: velsift.hht(IMFS, max_rounds=101), ValueError, "from 1 to 100, not 101"),
    (lambda: velsift.hht(IMFS, end_condition="periodic"), ValueError, "end_condition must be one of"),
    (lambda: velsift.hht(IMFS, interpolation="linear"), ValueError, "interpolation must be one of"),
    (lambda: velsift.hht(IMFS, spectrum="yes"), TypeError, "spectrum must be True or False"),
    (lambda: velsift.hht(IMFS, wrong=1), TypeError, "unexpected keyword argument 'wrong'"),
]


@pytest.mark.parametrize("call,error,words", REFUSALS)
def test_refusals_say_why(call, error, words):
    with pytest.raises(error) as raised:
        call()
    assert words in str(raised.value)


def test_an_overflowing_amplitude_is_refused():
    needs_fft("hilbert")
    with pytest.raises(ValueError, match="an amplitude, phase or frequency overflowed"):
        velsift.hht(HUGE)
    # The split's amplitude of the same samples is in range.
    assert np.isfinite(velsift.hht(HUGE, method="dq").amplitude).all()


def test_dtypes_and_strides_give_the_float64_bits():
    wide = IMFS.T.copy()  # (N, K): its transpose is strided rows
    ints = np.round(IMFS * 100).astype(np.int32)
    cases = [(IMFS.astype(np.float32), IMFS.astype(np.float32).astype(np.float64)),
             (ints, ints.astype(np.float64)), (IMFS.astype(">f8"), IMFS), (wide.T, IMFS),
             (IMFS[0, ::2], IMFS[0, ::2].copy()), (list(IMFS[1]), IMFS[1])]
    for given, plain in cases:
        a, b = velsift.hht(given, method="dq"), velsift.hht(plain, method="dq")
        assert same_bits(a.inst_freq, b.inst_freq) and same_bits(a.spectrum, b.spectrum)
    assert np.array_equal(IMFS, wide.T)  # the caller's array untouched


def test_no_reference_is_kept():
    x = IMFS.copy()
    before = sys.getrefcount(x)
    for _ in range(50):
        result = velsift.hht(x, method="dq")
    assert sys.getrefcount(x) == before
    # The arrays are the result's alone (getrefcount's argument the other).
    names = ("spectrum", "amplitude", "phase", "inst_freq", "inst_energy", "marginal")
    assert [sys.getrefcount(getattr(result, name)) for name in names] == [2] * len(names)


def test_another_thread_runs_during_a_call():
    rows = np.stack([tones(400_000, seed=s) for s in range(2)])
    counts = []
    running = threading.Event()
    done = threading.Event()

    def count():
        running.set()
        while not done.is_set():
            counts.append(time.perf_counter())

    counter = threading.Thread(target=count)
    counter.start()
    running.wait()
    started = time.perf_counter()
    velsift.hht(rows, method="dq", spectrum=False)
    ended = time.perf_counter()
    done.set()
    counter.join()
    during = [t for t in counts if started < t < ended]
    # With the GIL held, the counter would stand still for the whole call.
    assert ended - started > 0.05
    assert len(during) > 1000
    assert during[-1] - during[0] > 0.5 * (ended - started)
