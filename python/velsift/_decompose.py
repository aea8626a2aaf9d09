"""emd, eemd and ceemdan: the keywords and the signal read, the engine
called (velsift._velsift, the GIL released), its columns as numpy arrays."""
import functools
import types

import numpy as np

from . import _keywords as kw
from . import _velsift
from ._info import SIFT_STOP_REASONS, STOP_REASONS, Info
from ._signal import first_not_finite, read_signal


def emd(x, *, end_condition="extrapolation", interpolation="spline", max_num_imf=None,
        stop=None, sift_iterations=None, sift_relative_tolerance=None,
        sift_max_iterations=None, s_number=None, theta1=None, theta2=None, alpha=None,
        max_num_extrema=1, max_energy_ratio=20.0, threads=None):
    """Empirical mode decomposition: (imfs, residual, info).

    x                 real array-like (N,), or (C, N): C channels, one a row,
                      each decomposed alone (the channels on threads).
    end_condition     'none', 'extrapolation' (modified linear
                      extrapolation, the default) or 'mirror'.
    interpolation     the envelopes: 'spline' (MATLAB's, the not-a-knot
                      cubic spline; the default), 'pchip', 'clamped',
                      'natural' ('notaknot' is 'spline').
    max_num_imf       most IMFs, a whole number >= 0; None (the default):
                      automatic, floor(log2(N)) - 1.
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
    threads           threads for the channels, None for every core.

    A rule's parameter is refused with another rule, sift_iterations with
    any rule but 'fixed' (ValueError).

    imfs is (num_imf, N), one IMF a row, fastest first; residual (N,); info
    an Info. For (C, N): imfs (C, num_imf, N), num_imf the largest over the
    channels (a channel's missing IMFs zero), residual (C, N), info a list
    of C Info. imfs.sum(axis=-2) + residual is x up to rounding.
    """
    rows, one = read_signal(x)
    key = (rows.shape[1], end_condition, interpolation, max_num_imf, stop, sift_iterations,
           sift_relative_tolerance, sift_max_iterations, s_number, theta1, theta2, alpha,
           max_num_extrema, max_energy_ratio, threads)
    try:
        hash(key)
    except TypeError:  # a keyword no cache can hold: read as it is, and refused there
        settings, used, workers = _emd_plan.__wrapped__(*key)
    else:
        settings, used, workers = _emd_plan(*key)
    imfs, residual, written, reasons, modes = _velsift.sift(rows, settings, workers)
    if one:
        k = int(written[0]) - 1
        return imfs[0, :k], residual[0], _emd_info(used, modes[0, :k], reasons[0])
    counts = (written - 1).tolist()
    infos = [_emd_info(used, modes[c, :k], reasons[c]) for c, k in enumerate(counts)]
    return imfs[:, :max(counts)], residual, infos


def _emd_info(used, modes, reason):
    """The Info of one channel from runSift's report of its IMFs."""
    return Info("emd", used, len(modes), tuple(modes["passes"].tolist()),
                tuple([SIFT_STOP_REASONS[r] for r in modes["reason"].tolist()]),
                STOP_REASONS[int(reason)], tuple(modes["extrema"].tolist()),
                tuple(modes["crossings"].tolist()),
                tuple(modes["meanEnvelopeEnergy"].tolist()),
                tuple(modes["relativeTolerance"].tolist()))


# Typed, so that True is not taken for 1, nor 1.0 for 1: each is read as given.
@functools.lru_cache(maxsize=256, typed=True)
def _emd_plan(n, end_condition, interpolation, max_num_imf, stop, sift_iterations,
              sift_relative_tolerance, sift_max_iterations, s_number, theta1, theta2, alpha,
              max_num_extrema, max_energy_ratio, threads):
    """(the engine's settings, the keywords in force, its thread count) of
    emd's keywords for signals of n samples."""
    bc, spline, num_imf, auto_imf = kw.shape_keywords(n, end_condition, interpolation,
                                                      max_num_imf)
    rule, stop = kw.stop_keywords(stop, sift_iterations, {
        "sift_relative_tolerance": sift_relative_tolerance,
        "sift_max_iterations": sift_max_iterations, "s_number": s_number,
        "theta1": theta1, "theta2": theta2, "alpha": alpha})
    extrema, ratio = kw.decomposition_keywords(max_num_extrema, max_energy_ratio)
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
    used["threads"] = threads
    settings = (bc, spline, num_imf, auto_imf) + rule + (extrema, ratio)
    return settings, types.MappingProxyType(used), workers


def _ensemble(method, x, end_condition, interpolation, max_num_imf, sift_iterations,
              ensemble_size, noise_strength, seed, noise, pairs, threads):
    rows, one = read_signal(x)
    n = rows.shape[1]
    if interpolation == "pchip":
        raise ValueError(f"interpolation='pchip' cannot be given with {method}: the ensembles "
                         "draw clamped, not-a-knot or natural splines only")
    bc, spline, num_imf, auto_imf = kw.shape_keywords(n, end_condition, interpolation,
                                                      max_num_imf)
    rule, _ = kw.stop_keywords("fixed", sift_iterations, {
        name: None for name, _, _ in kw.RULE_PARAMETERS})
    settings = (bc, spline, num_imf, auto_imf) + rule + (-1, 0.0)
    strength = kw.real(noise_strength, "noise_strength")
    if strength < 0:
        raise ValueError(f"noise_strength must be at least 0, not {strength}")
    pairs = kw.flag(pairs, "pairs")
    if noise is not None:
        if seed != 0:
            raise ValueError("seed cannot be given with noise: the noise replaces the generated")
        if pairs:
            raise ValueError("pairs must be False when noise is given: it holds every member")
        members, members_one = read_signal(noise, "noise")
        if members_one or members.shape[1] != n:
            raise ValueError(f"noise must be (E, N), one member a row of the signal's N = {n} "
                             f"samples; it is {np.shape(noise)}")
        if ensemble_size not in (100, members.shape[0]):
            raise ValueError(f"ensemble_size {ensemble_size} is not the noise's "
                             f"{members.shape[0]} members")
        if first_not_finite(members) is not None:
            raise ValueError("ensemble noise must be finite (no NaN or Inf)")
        size = members.shape[0]
        seed = 0
    else:
        members = None
        size = kw.whole(ensemble_size, "ensemble_size", 1, kw.LARGEST_INT)
        seed = kw.whole(seed, "seed", 0, kw.LARGEST_SEED)
        if pairs and size % 2:
            raise ValueError("pairs needs an even ensemble_size: the members come in pairs "
                             f"of opposite noise; it is {size}")
    bad = first_not_finite(rows)
    if bad is not None:
        where = f"x[{bad[1]}]" if one else f"x[{bad[0]}, {bad[1]}]"
        raise ValueError("signal must be finite (no NaN or Inf) for an ensemble: the noise is "
                         f"scaled by its standard deviation. {where} is {rows[bad]}.")
    imfs, residual = _velsift.ensemble(0 if method == "eemd" else 1, rows, settings, strength,
                                       size, seed, members, pairs, kw.threads(threads))
    # The members of 'extrapolation' with a given count never stop early; else
    # the IMFs run up to the last that is not all zeros.
    if bc == 1 and not auto_imf:
        counts = [num_imf - 1] * rows.shape[0]
    else:
        nonzero = np.any(imfs != 0, axis=2)
        counts = [int(np.flatnonzero(r)[-1]) + 1 if r.any() else 0 for r in nonzero]
    used = {"end_condition": end_condition, "interpolation": interpolation,
            "max_num_imf": num_imf - 1, "automatic_num_imf": bool(auto_imf), "stop": "fixed",
            "sift_iterations": rule[1], "ensemble_size": size, "noise_strength": strength,
            "seed": None if members is not None else seed, "noise_supplied": members is not None,
            "pairs": pairs, "threads": threads}
    used = types.MappingProxyType(used)
    infos = [Info(method, used, k, (rule[1],) * k, ("fixed count",) * k,
                  STOP_REASONS[1] if k == num_imf - 1 else STOP_REASONS[2]) for k in counts]
    most = max(counts)
    if one:
        return imfs[0, :most], residual[0], infos[0]
    return imfs[:, :most], residual, infos


def eemd(x, *, ensemble_size=100, noise_strength=0.2, seed=0, noise=None, pairs=False,
         threads=None, end_condition="extrapolation", interpolation="spline",
         max_num_imf=None, sift_iterations=None):
    """Ensemble EMD: (imfs, residual, info), the mean of ensemble_size
    members, member i the decomposition of x + noise_strength * std(x) * w_i.

    ensemble_size     members, a whole number >= 1 (default 100).
    noise_strength    the noise's standard deviation in units of the
                      signal's, finite, >= 0 (default 0.2).
    seed              seed of the generated noise, 0 to 2^53 (default 0):
                      the same seed gives the same bits.
    noise             None, or the members' noise, an (E, N) array (row i
                      member i's); it replaces ensemble_size and seed.
    pairs             True: member 2j + 1 takes member 2j's noise negated
                      (even ensemble_size; not with noise).
    threads           worker threads, None for every core: the bits do not
                      depend on it.
    end_condition, interpolation (not 'pchip'), max_num_imf and
    sift_iterations (the members' fixed passes, default 10) as for emd.

    Shapes as emd's; (C, N) channels are decomposed one after another, each
    with the same noise, on the ensemble's threads. The columns of an
    ensemble are its means: imfs.sum(axis=-2) + residual is x only about.
    KeyboardInterrupt (Ctrl-C) stops the call.
    """
    return _ensemble("eemd", x, end_condition, interpolation, max_num_imf, sift_iterations,
                     ensemble_size, noise_strength, seed, noise, pairs, threads)


def ceemdan(x, *, ensemble_size=100, noise_strength=0.2, seed=0, noise=None, pairs=False,
            threads=None, end_condition="extrapolation", interpolation="spline",
            max_num_imf=None, sift_iterations=None):
    """Complete ensemble EMD with adaptive noise (Colominas et al. 2014):
    (imfs, residual, info), the keywords and shapes of eemd. The modes and
    the residual add up to x (up to rounding)."""
    return _ensemble("ceemdan", x, end_condition, interpolation, max_num_imf, sift_iterations,
                     ensemble_size, noise_strength, seed, noise, pairs, threads)
