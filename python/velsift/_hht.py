"""hht: the Hilbert-Huang analysis of IMFs, runHht and the Hilbert spectrum
of velsift's C library (velsift._velsift, the GIL released), with the
outputs of MATLAB's hht."""
import math
import numbers
import types
from dataclasses import dataclass

import numpy as np

from . import _keywords as kw
from . import _velsift
from ._signal import read_signal

METHODS = {"hilbert": 1, "nht": 2, "dq": 3, "gzc": 4}
MAX_ROUNDS = 10


@dataclass(slots=True)
class HhtResult:
    """What hht found. Unpacks as MATLAB's hht outputs:
    spectrum, f, t, inst_freq, inst_energy = velsift.hht(imfs, fs).

    spectrum     the Hilbert spectrum, (M, N) dense float64: bin m of
                 sample n the sum of a^2 of the IMFs whose frequency at n
                 falls into bin m (MATLAB's hs, which is sparse; scipy is
                 not needed), in Fortran order as the library writes it;
                 None with spectrum=False.
    f            the M bin centres, frequency_limits[0] + m * resolution.
    t            the N sample times, n / fs (seconds; samples without fs).
    inst_freq    the instantaneous frequency of each IMF, in Hz (cycles
                 per sample without fs), the shape of imfs (MATLAB's
                 imfinsf, one IMF a row as emd gives them).
    inst_energy  amplitude * amplitude (MATLAB's imfinse); +inf where the
                 amplitude is above 1e154.
    amplitude    the instantaneous amplitude: |z| of the analytic signal
                 (hilbert), or the AM part of the split (nht, dq, gzc).
    phase        the unwrapped phase in radians.
    marginal     the marginal spectrum (M,): the spectrum summed over time,
                 sample by sample in order (the command line's --marginal),
                 made without the matrix.
    method       'hilbert', 'nht', 'dq' or 'gzc'.
    settings     the keywords in force, defaults filled in (read-only).
    """
    spectrum: np.ndarray | None
    f: np.ndarray
    t: np.ndarray
    inst_freq: np.ndarray
    inst_energy: np.ndarray
    amplitude: np.ndarray
    phase: np.ndarray
    marginal: np.ndarray
    method: str
    settings: types.MappingProxyType

    def __iter__(self):
        return iter((self.spectrum, self.f, self.t, self.inst_freq, self.inst_energy))


def hht(imfs, fs=None, *, method="hilbert", frequency_limits=None, frequency_resolution=None,
        min_threshold=None, end_condition="mirror", interpolation="spline",
        max_rounds=MAX_ROUNDS, spectrum=True):
    """Hilbert-Huang analysis of IMFs: an HhtResult, which unpacks as
    (spectrum, f, t, inst_freq, inst_energy), MATLAB's hht outputs.

    imfs              real array-like (K, N), one IMF a row as emd returns
                      them (velsift.hht(velsift.emd(x)[0], fs)), or (N,).
                      Every row finite, of at least 3 samples, not constant.
    fs                the sample rate in Hz (a real number above 0); None:
                      frequencies in cycles per sample, t in samples.
    method            'hilbert' (the analytic signal by FFTW's DFT, the
                      default), 'nht' (normalized Hilbert transform), 'dq'
                      (direct quadrature) or 'gzc' (generalized
                      zero-crossing); docs/hilbert-huang.md. hilbert's
                      frequency is negative where its phase runs backwards;
                      the others' never is.
    frequency_limits  (fmin, fmax) of the spectrum, 0 <= fmin < fmax
                      (default (0, fs / 2)); frequencies outside fall into
                      no bin.
    frequency_resolution  the bins' width (default (fmax - fmin) / 100: 101
                      bins); at most 100000 bins.
    min_threshold     cells of the spectrum below this many dB (10 log10 of
                      the cell) are set to 0 (default None: -inf, none).
    end_condition, interpolation  the envelopes of the AM-FM split of nht,
                      dq and gzc, as emd's keywords: 'mirror' and 'spline'
                      (not-a-knot) by default, the library's and the
                      command line's defaults.
    max_rounds        the split's most rounds, 1 to 100 (default 10).
    spectrum          False: no (M, N) matrix (result.spectrum is None), for
                      long records; the marginal is made either way.

    The result also holds each IMF's amplitude and phase, which the
    methods compute on the way and the energy and frequency are made of:
    the amplitude without the rounding of a square root of the energy, the
    phase for phase relations between IMFs. Bits: those of the command
    line's --hht (--marginal for result.marginal) for the same settings.
    Refusals: TypeError or ValueError with the library's reason and the
    row at fault.
    """
    array = np.asarray(imfs)
    if array.ndim == 3:
        raise ValueError(f"imfs of several channels {tuple(array.shape)}: analyse one channel "
                         "at a time, imfs[c, :info[c].num_imf]")
    rows, one = read_signal(array, "imfs")
    n = rows.shape[1]
    name = kw.choice(method, "method", METHODS)
    if fs is None:
        rate = 1.0
    else:
        rate = kw.real(fs, "fs")
        if not rate > 0:
            raise ValueError(f"fs must be above 0, not {rate}")
    bc = kw.END_CONDITIONS[kw.choice(end_condition, "end_condition", kw.END_CONDITIONS)]
    spline = kw.INTERPOLATIONS[kw.choice(interpolation, "interpolation", kw.INTERPOLATIONS)]
    rounds = kw.whole(max_rounds, "max_rounds", 1, _velsift.hht_max_rounds)
    fmin, fmax = _limits(frequency_limits, rate)
    if frequency_resolution is None:
        resolution = (fmax - fmin) / 100.0
    else:
        resolution = kw.real(frequency_resolution, "frequency_resolution")
        if not resolution > 0:
            raise ValueError(f"frequency_resolution must be above 0, not {resolution}")
    threshold = _threshold(min_threshold)
    dense = kw.flag(spectrum, "spectrum")

    amplitude, phase, frequency, energy = _velsift.hht(rows, one, METHODS[name], rate, bc,
                                                       spline, rounds)
    f, cells, marginal = _velsift.hht_spectrum(frequency, amplitude, fmin, fmax, resolution,
                                               threshold, dense)
    used = {"fs": fs, "method": name, "frequency_limits": (fmin, fmax),
            "frequency_resolution": resolution, "min_threshold": threshold,
            "end_condition": end_condition, "interpolation": interpolation,
            "max_rounds": rounds, "spectrum": dense}
    if one:
        amplitude, phase, frequency, energy = amplitude[0], phase[0], frequency[0], energy[0]
    return HhtResult(cells, f, np.arange(n) / rate, frequency, energy, amplitude, phase,
                     marginal, name, types.MappingProxyType(used))


def _limits(frequency_limits, rate):
    """(fmin, fmax): MATLAB's default [0, fs / 2], or the pair given."""
    if frequency_limits is None:
        return 0.0, rate * 0.5
    if isinstance(frequency_limits, (str, bytes)) or not hasattr(frequency_limits, "__len__") \
            or len(frequency_limits) != 2:
        raise TypeError("frequency_limits must be a pair (fmin, fmax) of real numbers")
    fmin = kw.real(frequency_limits[0], "frequency_limits[0]")
    fmax = kw.real(frequency_limits[1], "frequency_limits[1]")
    if not 0 <= fmin < fmax:
        raise ValueError(f"frequency_limits must be (fmin, fmax) with 0 <= fmin < fmax, not "
                         f"({fmin}, {fmax})")
    return fmin, fmax


def _threshold(min_threshold):
    """minThresholdDb: -inf (nothing cleared) for None, else finite or -inf."""
    if min_threshold is None:
        return -math.inf
    if isinstance(min_threshold, bool) or not isinstance(min_threshold, numbers.Real):
        raise TypeError(f"min_threshold must be a real number of dB, not "
                        f"{type(min_threshold).__name__}")
    value = float(min_threshold)
    if value != -math.inf and not math.isfinite(value):
        raise ValueError(f"min_threshold must be finite or -inf, not {value}")
    return value
