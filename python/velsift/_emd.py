"""emd: the keywords and the signal read, runSift called on each row
(velsift._velsift, the GIL released), its columns as numpy arrays."""
import functools
import types

from . import _keywords as kw
from . import _velsift
from ._info import SIFT_STOP_REASONS, STOP_REASONS, Info
from ._signal import read_signal


def emd(x, *, end_condition="extrapolation", interpolation="spline", max_num_imf=10,
        stop=None, sift_iterations=None, sift_relative_tolerance=None,
        sift_max_iterations=None, s_number=None, theta1=None, theta2=None, alpha=None,
        max_num_extrema=1, max_energy_ratio=20.0, measure=True, threads=None):
    """Empirical mode decomposition: (imfs, residual, info).

    x                 real array-like (N,), or (C, N): C channels, one a row,
                      each decomposed alone (the channels on threads).
    end_condition     'none', 'extrapolation' (modified linear
                      extrapolation, the default) or 'mirror'.
    interpolation     the envelopes: 'spline' (MATLAB's, the not-a-knot
                      cubic spline; the default), 'pchip', 'clamped',
                      'natural' ('notaknot' is 'spline').
    max_num_imf       most IMFs, a whole number >= 0 (default 10, as
                      MATLAB's emd); None: velsift's automatic count,
                      floor(log2(N)) - 1. Fewer come out where what is
                      left has too few extrema to sift, with every
                      end_condition (as velsift_emd's 'emd').
    stop              the rule that ends the sifting of an IMF: 'cauchy'
                      (the default; 'fixed' when sift_iterations is given),
                      'fixed', 'snumber' or 'threshold' (docs/stop-rules.md).
    sift_iterations   the fixed rule's passes per IMF (default 10).
    sift_relative_tolerance   the Cauchy rule's tolerance (default 0.2).
    sift_max_iterations       the adaptive rules' most passes (default 100).
    s_number          the S-number rule's S (default 4).
    theta1, theta2, alpha     the threshold rule's (0.05, 0.5, 0.05).
    max_num_extrema   end when the residual has at most this many extrema
                      (default 1); None turns it off.
    max_energy_ratio  end when the signal's energy is this many dB above the
                      residual's (default 20); None turns it off.
    measure           True: info has MATLAB's measures of each IMF (extrema,
                      zero crossings, the last pass's energies); False leaves
                      them None, and the fixed rule with both rules above
                      off runs at runEmd's speed, about a quarter faster.
    threads           threads for the channels, None for every core.

    A rule's parameter is refused with another rule, sift_iterations with
    any rule but 'fixed' (ValueError).

    imfs is (num_imf, N), one IMF a row, fastest first; residual (N,); info
    an Info. For (C, N): imfs (C, num_imf, N), num_imf the largest over the
    channels (a channel's missing IMFs zero), residual (C, N), info a list
    of C Info. imfs.sum(axis=-2) + residual is x up to rounding.
    KeyboardInterrupt (Ctrl-C) stops a call of several channels after the
    channels in flight.
    """
    rows, one = read_signal(x)
    key = (rows.shape[1], end_condition, interpolation, max_num_imf, stop, sift_iterations,
           sift_relative_tolerance, sift_max_iterations, s_number, theta1, theta2, alpha,
           max_num_extrema, max_energy_ratio, measure, threads)
    try:
        hash(key)
    except TypeError:  # a keyword no cache can hold: read as it is, and refused there
        settings, used, workers = _emd_plan.__wrapped__(*key)
    else:
        settings, used, workers = _emd_plan(*key)
    imfs, residual, written, reasons, modes = _velsift.sift(rows, settings, workers)
    if one:
        k = int(written[0]) - 1
        return imfs[0, :k], residual[0], _emd_info(used, modes[0, :k], reasons[0], settings[14])
    counts = (written - 1).tolist()
    infos = [_emd_info(used, modes[c, :k], reasons[c], settings[14])
             for c, k in enumerate(counts)]
    return imfs[:, :max(counts)], residual, infos


def _emd_info(used, modes, reason, measured):
    """The Info of one channel from runSift's report of its IMFs."""
    info = Info("emd", used, len(modes), tuple(modes["passes"].tolist()),
                tuple([SIFT_STOP_REASONS[r] for r in modes["reason"].tolist()]),
                STOP_REASONS[int(reason)])
    if measured:
        info.num_extrema = tuple(modes["extrema"].tolist())
        info.num_zerocrossing = tuple(modes["crossings"].tolist())
        info.mean_envelope_energy = tuple(modes["meanEnvelopeEnergy"].tolist())
        info.relative_tolerance = tuple(modes["relativeTolerance"].tolist())
    return info


# Typed, so that True is not taken for 1, nor 1.0 for 1: each is read as given.
@functools.lru_cache(maxsize=256, typed=True)
def _emd_plan(n, end_condition, interpolation, max_num_imf, stop, sift_iterations,
              sift_relative_tolerance, sift_max_iterations, s_number, theta1, theta2, alpha,
              max_num_extrema, max_energy_ratio, measure, threads):
    """(the engine's settings, the keywords in force, its thread count) of
    emd's keywords for signals of n samples."""
    bc, spline, num_imf, _ = kw.shape_keywords(n, end_condition, interpolation, max_num_imf)
    auto_imf = 1  # a maximum, as velsift_emd's 'emd' takes MaxNumIMF
    rule, stop = kw.stop_keywords(stop, sift_iterations, {
        "sift_relative_tolerance": sift_relative_tolerance,
        "sift_max_iterations": sift_max_iterations, "s_number": s_number,
        "theta1": theta1, "theta2": theta2, "alpha": alpha})
    extrema, ratio = kw.decomposition_keywords(max_num_extrema, max_energy_ratio)
    measure = kw.flag(measure, "measure")
    workers = kw.threads(threads)
    used = {"end_condition": end_condition, "interpolation": interpolation,
            "max_num_imf": num_imf - 1, "automatic_num_imf": bool(auto_imf), "stop": stop}
    if stop == "fixed":
        used["sift_iterations"] = rule[1]
    else:
        used["sift_max_iterations"] = rule[2]
        used.update({"cauchy": {"sift_relative_tolerance": rule[3]},
                     "snumber": {"s_number": rule[4]},
                     "threshold": {"theta1": rule[5], "theta2": rule[6],
                                   "alpha": rule[7]}}[stop])
    used["max_num_extrema"] = extrema if extrema >= 0 else None
    used["max_energy_ratio"] = ratio if ratio > 0 else None
    used["measure"] = measure
    used["threads"] = threads
    settings = (bc, spline, num_imf, auto_imf) + rule + (extrema, ratio, int(measure))
    return settings, types.MappingProxyType(used), workers
