"""The keywords of emd, eemd and ceemdan, checked, and the engine's
settings they make. The names are those of velsift_emd (matlab/) in
snake_case, with its defaults."""
import math
import numbers
import operator

from . import _velsift

END_CONDITIONS = {"none": 0, "extrapolation": 1, "mirror": 2}
# MATLAB's 'spline' is its not-a-knot spline.
INTERPOLATIONS = {"spline": 2, "notaknot": 2, "clamped": 1, "natural": 3, "pchip": 4}
STOP_RULES = {"fixed": 0, "cauchy": 1, "snumber": 2, "threshold": 3}

# The stop rules' parameters: (keyword, the rule it belongs to or None for
# every adaptive rule's, default).
RULE_PARAMETERS = (
    ("sift_relative_tolerance", "cauchy", 0.2),
    ("sift_max_iterations", None, 100),
    ("s_number", "snumber", 4),
    ("theta1", "threshold", 0.05),
    ("theta2", "threshold", 0.5),
    ("alpha", "threshold", 0.05),
)
SIFT_ITERATIONS = 10
LARGEST_INT = 2147483647
LARGEST_SEED = 9007199254740992  # 2^53, as every front end takes it


def choice(value, name, choices):
    if not isinstance(value, str):
        raise TypeError(f"{name} must be a string, one of {', '.join(map(repr, choices))}")
    if value not in choices:
        raise ValueError(f"{name} must be one of {', '.join(map(repr, choices))}, not {value!r}")
    return value


def whole(value, name, lowest, highest):
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{name} must be a whole number (an int), not {type(value).__name__}")
    value = operator.index(value)
    if not lowest <= value <= highest:
        raise ValueError(f"{name} must be a whole number from {lowest} to {highest}, not {value}")
    return value


def real(value, name):
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name} must be a real number, not {type(value).__name__}")
    value = float(value)
    if not math.isfinite(value):
        raise ValueError(f"{name} must be finite, not {value}")
    return value


def flag(value, name):
    if not isinstance(value, (bool, numbers.Integral)) or value not in (0, 1):
        raise TypeError(f"{name} must be True or False")
    return bool(value)


def threads(value):
    """The engine's numThreads: 0 (every core) for None."""
    return 0 if value is None else whole(value, "threads", 0, _velsift.max_threads)


def shape_keywords(n, end_condition, interpolation, max_num_imf):
    """(bc, spline, numIMF, autoIMF) for a signal of n samples."""
    bc = END_CONDITIONS[choice(end_condition, "end_condition", END_CONDITIONS)]
    spline = INTERPOLATIONS[choice(interpolation, "interpolation", INTERPOLATIONS)]
    if n > _velsift.max_signal_length[bc]:
        raise ValueError(f"x is too long for end_condition={end_condition!r}: at most "
                         f"{_velsift.max_signal_length[bc]} samples, not {n}")
    if max_num_imf is None:
        # The largest k with 2^k <= n columns, the residue's among them.
        return bc, spline, max(1, n.bit_length() - 1), 1
    # One column more than IMFs, the residue's, counted in an int.
    return bc, spline, whole(max_num_imf, "max_num_imf", 0, LARGEST_INT - 1) + 1, 0


def stop_keywords(stop, sift_iterations, given):
    """(rule, numIteration, maxPasses, tolerance, sNumber, theta1, theta2,
    alpha) from `stop`, `sift_iterations` and the rules' parameters
    `given` (a dict of RULE_PARAMETERS' keywords, None where not given)."""
    if stop is None:
        stop = "fixed" if sift_iterations is not None else "cauchy"
    choice(stop, "stop", STOP_RULES)
    if sift_iterations is not None and stop != "fixed":
        raise ValueError(f"sift_iterations cannot be given with stop={stop!r}: it counts the "
                         "fixed rule's passes (sift_max_iterations caps the others')")
    values = {}
    for name, rule, default in RULE_PARAMETERS:
        value = given[name]
        if value is not None and (rule != stop if rule else stop == "fixed"):
            needs = f"stop={rule!r}" if rule else "stop='cauchy', 'snumber' or 'threshold'"
            why = ("sift_iterations sets the fixed rule" if sift_iterations is not None
                   and stop == "fixed" else f"not stop={stop!r}")
            raise ValueError(f"{name} needs {needs}; {why}")
        values[name] = default if value is None else value
    tolerance = real(values["sift_relative_tolerance"], "sift_relative_tolerance")
    if not tolerance > 0:
        raise ValueError(f"sift_relative_tolerance must be above 0, not {tolerance}")
    theta1 = real(values["theta1"], "theta1")
    theta2 = real(values["theta2"], "theta2")
    alpha = real(values["alpha"], "alpha")
    if not (theta1 > 0 and theta2 > 0):
        raise ValueError(f"theta1 and theta2 must be above 0, not {theta1} and {theta2}")
    if theta1 > theta2:
        raise ValueError(f"theta1 {theta1} must be at most theta2 {theta2}")
    if not 0 <= alpha < 1:
        raise ValueError(f"alpha must be at least 0 and below 1, not {alpha}")
    return (STOP_RULES[stop],
            whole(SIFT_ITERATIONS if sift_iterations is None else sift_iterations,
                  "sift_iterations", 1, LARGEST_INT),
            whole(values["sift_max_iterations"], "sift_max_iterations", 1, LARGEST_INT),
            tolerance,
            whole(values["s_number"], "s_number", 1, LARGEST_INT),
            theta1, theta2, alpha), stop


def decomposition_keywords(max_num_extrema, max_energy_ratio):
    """(maxNumExtrema, maxEnergyRatio): None turns a rule off."""
    extrema = -1 if max_num_extrema is None else whole(max_num_extrema, "max_num_extrema", 0,
                                                        LARGEST_INT)
    if max_energy_ratio is None:
        return extrema, 0.0
    ratio = real(max_energy_ratio, "max_energy_ratio")
    if not 0 < ratio <= 300:
        raise ValueError(f"max_energy_ratio must be a number of dB above 0 and at most 300 "
                         f"(None turns it off), not {ratio}")
    return extrema, ratio
