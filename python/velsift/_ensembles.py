"""eemd and ceemdan: the keywords and the signal read, runEemd or
runCeemdan called on each row (velsift._velsift, the GIL released), its
columns as numpy arrays. The members sift by the fixed rule unless a stop
rule or a decomposition-level rule is asked for."""
import types

import numpy as np

from . import _keywords as kw
from . import _velsift
from ._info import STOP_REASONS, Info
from ._signal import first_not_finite, read_signal


def _ensemble(method, x, end_condition, interpolation, max_num_imf, sift_iterations,
              ensemble_size, noise_strength, seed, noise, pairs, threads, stop, rules,
              max_num_extrema, max_energy_ratio):
    rows, one = read_signal(x)
    n = rows.shape[1]
    bc, spline, num_imf, auto_imf = kw.shape_keywords(n, end_condition, interpolation,
                                                      max_num_imf)
    # The members sift by the fixed rule with no decomposition-level rule
    # unless told otherwise. The tuple is runSift's whole record, as emd's;
    # the engine takes it as the members' record only where it asks for more
    # than the fixed rule's runEmd.
    rule, stop = kw.stop_keywords("fixed" if stop is None else stop, sift_iterations, rules)
    extrema, ratio = kw.decomposition_keywords(max_num_extrema, max_energy_ratio)
    settings = (bc, spline, num_imf, auto_imf) + rule + (extrema, ratio, 0)
    record = stop != "fixed" or extrema >= 0 or ratio > 0 or interpolation == "pchip"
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
    imfs, residual = _velsift.ensemble(0 if method == "eemd" else 1, rows, settings, record,
                                       strength, size, seed, members, pairs, kw.threads(threads))
    # The members of 'extrapolation' with a given count never stop early under
    # the fixed rule alone; else the IMFs run up to the last that is not all zeros.
    if bc == 1 and not auto_imf and not record:
        counts = [num_imf - 1] * rows.shape[0]
    else:
        nonzero = np.any(imfs != 0, axis=2)
        counts = [int(np.flatnonzero(r)[-1]) + 1 if r.any() else 0 for r in nonzero]
    used = {"end_condition": end_condition, "interpolation": interpolation,
            "max_num_imf": num_imf - 1, "automatic_num_imf": bool(auto_imf), "stop": stop,
            "max_num_extrema": None if extrema < 0 else extrema,
            "max_energy_ratio": None if ratio == 0 else ratio}
    if stop == "fixed":
        used["sift_iterations"] = rule[1]
    else:
        used.update({"sift_max_iterations": rule[2], "sift_relative_tolerance": rule[3],
                     "s_number": rule[4], "theta1": rule[5], "theta2": rule[6],
                     "alpha": rule[7]})
    used.update({"ensemble_size": size, "noise_strength": strength,
            "seed": None if members is not None else seed, "noise_supplied": members is not None,
            "pairs": pairs, "threads": threads})
    used = types.MappingProxyType(used)
    # Each member's passes are its own under an adaptive rule: none to report.
    passes = (lambda k: (rule[1],) * k) if stop == "fixed" else (lambda k: ())
    reasons = (lambda k: ("fixed count",) * k) if stop == "fixed" else (lambda k: ())
    infos = [Info(method, used, k, passes(k), reasons(k),
                  STOP_REASONS[1] if k == num_imf - 1 else STOP_REASONS[2]) for k in counts]
    most = max(counts)
    if one:
        return imfs[0, :most], residual[0], infos[0]
    return imfs[:, :most], residual, infos


def eemd(x, *, ensemble_size=100, noise_strength=0.2, seed=0, noise=None, pairs=False,
         threads=None, end_condition="extrapolation", interpolation="spline",
         max_num_imf=None, sift_iterations=None, stop=None, sift_relative_tolerance=None,
         sift_max_iterations=None, s_number=None, theta1=None, theta2=None, alpha=None,
         max_num_extrema=None, max_energy_ratio=None):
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
    end_condition, interpolation, max_num_imf, sift_iterations and the
    stop rules' keywords as for emd, for each member; but by default the
    members sift by the fixed rule (stop='fixed', 10 passes), max_num_imf
    is velsift's automatic count and max_num_extrema and max_energy_ratio
    are off (None), as velsift_eemd's. With an adaptive rule the members'
    passes differ: info reports none.

    Shapes as emd's; (C, N) channels are decomposed one after another, each
    with the same noise, on the ensemble's threads. The columns of an
    ensemble are its means: imfs.sum(axis=-2) + residual is x only about.
    KeyboardInterrupt (Ctrl-C) stops the call.
    """
    return _ensemble("eemd", x, end_condition, interpolation, max_num_imf, sift_iterations,
                     ensemble_size, noise_strength, seed, noise, pairs, threads, stop,
                     _rules(sift_relative_tolerance, sift_max_iterations, s_number, theta1,
                            theta2, alpha), max_num_extrema, max_energy_ratio)


def ceemdan(x, *, ensemble_size=100, noise_strength=0.2, seed=0, noise=None, pairs=False,
            threads=None, end_condition="extrapolation", interpolation="spline",
            max_num_imf=None, sift_iterations=None, stop=None, sift_relative_tolerance=None,
            sift_max_iterations=None, s_number=None, theta1=None, theta2=None, alpha=None,
            max_num_extrema=None, max_energy_ratio=None):
    """Complete ensemble EMD with adaptive noise (Colominas et al. 2014):
    (imfs, residual, info), the keywords and shapes of eemd. The modes and
    the residual add up to x (up to rounding)."""
    return _ensemble("ceemdan", x, end_condition, interpolation, max_num_imf, sift_iterations,
                     ensemble_size, noise_strength, seed, noise, pairs, threads, stop,
                     _rules(sift_relative_tolerance, sift_max_iterations, s_number, theta1,
                            theta2, alpha), max_num_extrema, max_energy_ratio)


def _rules(sift_relative_tolerance, sift_max_iterations, s_number, theta1, theta2, alpha):
    """The stop rules' keywords as stop_keywords takes them."""
    return {"sift_relative_tolerance": sift_relative_tolerance,
            "sift_max_iterations": sift_max_iterations, "s_number": s_number,
            "theta1": theta1, "theta2": theta2, "alpha": alpha}
