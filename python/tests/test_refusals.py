"""Every refusal: a TypeError or ValueError with its reason, nothing
decomposed, never a crash."""
import numpy as np
import pytest

import velsift
from conftest import tones

X = tones(64)
# Finite spikes near the top of the double range: every decomposition of them overflows.
SPIKES = np.array([0, 1.5e308, 0, -1.5e308, 0, 1.5e308, 0, -1.5e308])

# (call, exception, words of the message).
REFUSALS = [
    (lambda: velsift.emd(X + 1j), TypeError, "must be real, not complex"),
    (lambda: velsift.emd(["a", "b"]), TypeError, "array of real numbers"),
    (lambda: velsift.emd(np.array([True, False, True])), TypeError, "array of real numbers"),
    (lambda: velsift.emd(np.zeros((2, 3, 4))), ValueError, "it has 3 dimensions"),
    (lambda: velsift.emd(np.float64(3.0)), ValueError, "it has 0 dimensions"),
    (lambda: velsift.emd([]), ValueError, "at least one sample"),
    (lambda: velsift.emd(np.zeros((3, 0))), ValueError, "at least one sample"),
    (lambda: velsift.emd(X, end_condition="periodic"), ValueError, "end_condition must be one of"),
    (lambda: velsift.emd(X, end_condition=2), TypeError, "end_condition must be a string"),
    (lambda: velsift.emd(X, interpolation="linear"), ValueError, "interpolation must be one of"),
    (lambda: velsift.emd(X, max_num_imf=-1), ValueError, "max_num_imf must be a whole number from 0"),
    (lambda: velsift.emd(X, max_num_imf=2.5), TypeError, "max_num_imf must be a whole number"),
    (lambda: velsift.emd(X, stop="never"), ValueError, "stop must be one of"),
    (lambda: velsift.emd(X, sift_iterations=0), ValueError, "sift_iterations must be a whole number from 1"),
    (lambda: velsift.emd(X, sift_iterations=True), TypeError, "sift_iterations must be a whole number"),
    (lambda: velsift.emd(X, sift_iterations=[3]), TypeError, "sift_iterations must be a whole number"),
    (lambda: velsift.emd(X, sift_iterations=4, sift_relative_tolerance=0.1), ValueError,
     "sift_relative_tolerance needs stop='cauchy'; sift_iterations sets the fixed rule"),
    (lambda: velsift.emd(X, stop="cauchy", sift_iterations=4), ValueError,
     "sift_iterations cannot be given with stop='cauchy'"),
    (lambda: velsift.emd(X, stop="fixed", sift_max_iterations=5), ValueError,
     "sift_max_iterations needs stop='cauchy', 'snumber' or 'threshold'; not stop='fixed'"),
    (lambda: velsift.emd(X, s_number=3), ValueError, "s_number needs stop='snumber'; not stop='cauchy'"),
    (lambda: velsift.emd(X, stop="snumber", theta1=0.1), ValueError, "theta1 needs stop='threshold'"),
    (lambda: velsift.emd(X, sift_relative_tolerance=0.0), ValueError, "must be above 0"),
    (lambda: velsift.emd(X, sift_relative_tolerance=float("nan")), ValueError, "must be finite"),
    (lambda: velsift.emd(X, sift_relative_tolerance="0.2"), TypeError, "must be a real number"),
    (lambda: velsift.emd(X, stop="threshold", theta1=0.6), ValueError, "theta1 0.6 must be at most theta2 0.5"),
    (lambda: velsift.emd(X, stop="threshold", alpha=1.0), ValueError, "alpha must be at least 0 and below 1"),
    (lambda: velsift.emd(X, max_num_extrema=-1), ValueError, "max_num_extrema must be a whole number from 0"),
    (lambda: velsift.emd(X, max_energy_ratio=301), ValueError, "above 0 and at most 300"),
    (lambda: velsift.emd(X, max_energy_ratio=0), ValueError, "above 0 and at most 300"),
    (lambda: velsift.emd(X, measure="yes"), TypeError, "measure must be True or False"),
    (lambda: velsift.emd(X, threads=-1), ValueError, "threads must be a whole number from 0 to 1024"),
    (lambda: velsift.emd(X, threads=1025), ValueError, "threads must be a whole number from 0 to 1024"),
    (lambda: velsift.emd(SPIKES), ValueError, "signal magnitude too large for the envelope arithmetic"),
    (lambda: velsift.emd(np.stack([SPIKES / 1e300, SPIKES])), ValueError,
     "Keep every |sample| below 1e200. (channel 1)"),
    (lambda: velsift.eemd(X, stop="cauchy", sift_iterations=3), ValueError, "sift_iterations cannot be given with stop='cauchy'"),
    (lambda: velsift.eemd(X, ensemble_size=0), ValueError, "ensemble_size must be a whole number from 1"),
    (lambda: velsift.eemd(X, noise_strength=-0.1), ValueError, "noise_strength must be at least 0"),
    (lambda: velsift.eemd(X, noise_strength=float("inf")), ValueError, "noise_strength must be finite"),
    (lambda: velsift.eemd(X, seed=-1), ValueError, "seed must be a whole number from 0 to 9007199254740992"),
    (lambda: velsift.eemd(X, seed=2**53 + 1), ValueError, "seed must be a whole number from 0 to 9007199254740992"),
    (lambda: velsift.eemd(X, pairs=2), TypeError, "pairs must be True or False"),
    (lambda: velsift.eemd(X, ensemble_size=5, pairs=True), ValueError, "pairs needs an even ensemble_size"),
    (lambda: velsift.eemd(X, noise=np.ones((4, 64)), seed=3), ValueError, "seed cannot be given with noise"),
    (lambda: velsift.eemd(X, noise=np.ones((4, 64)), pairs=True), ValueError, "pairs must be False when noise"),
    (lambda: velsift.eemd(X, noise=np.ones((4, 63))), ValueError, "noise must be (E, N)"),
    (lambda: velsift.eemd(X, noise=np.ones(64)), ValueError, "noise must be (E, N)"),
    (lambda: velsift.eemd(X, noise=np.ones((4, 64)), ensemble_size=5), ValueError,
     "ensemble_size 5 is not the noise's 4 members"),
    (lambda: velsift.ceemdan(X, noise=np.full((2, 64), np.nan)), ValueError, "ensemble noise must be finite"),
    (lambda: velsift.eemd(np.where(np.arange(64) == 9, np.nan, X)), ValueError,
     "signal must be finite (no NaN or Inf) for an ensemble: the noise is scaled by its standard deviation. x[9] is nan."),
    (lambda: velsift.ceemdan(np.stack([X, np.where(np.arange(64) == 2, -np.inf, X)])), ValueError, "x[1, 2] is -inf."),
    (lambda: velsift.eemd(SPIKES, ensemble_size=4), ValueError,
     "ensemble result not finite: the decomposition of a member's signal + noise"),
    (lambda: velsift.ceemdan(SPIKES / 1e300, noise=np.stack([SPIKES, SPIKES])), ValueError,
     "the decomposition of the supplied noise overflowed. CEEMDAN is safe while max|noise| < 1e200"),
    (lambda: velsift.ceemdan(X, ensemble_size=2**31 - 1), MemoryError, "out of memory."),
    (lambda: velsift.emd(X, wrong=1), TypeError, "unexpected keyword argument 'wrong'"),
]


@pytest.mark.parametrize("call,error,words", REFUSALS)
def test_refusals_say_why(call, error, words):
    with pytest.raises(error) as raised:
        call()
    assert words in str(raised.value)


def test_keywords_taken_once_take_no_lookalike_later():
    # The keywords' plans are kept for the next call with the same keywords.
    for name, taken, lookalike in (("sift_iterations", 1, True), ("max_num_imf", 2, 2.0)):
        velsift.emd(X, **{name: taken})
        with pytest.raises(TypeError, match=name + " must be a whole number"):
            velsift.emd(X, **{name: lookalike})


def test_the_settings_in_force_cannot_be_changed():
    info = velsift.emd(X)[2]
    with pytest.raises(TypeError):
        info.settings["stop"] = "fixed"
    assert velsift.emd(X)[2].settings["stop"] == "cauchy"
