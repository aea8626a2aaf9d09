"""The package's decompositions hold the command line's bits for the same
settings, and a (C, N) call is its channels' separate calls."""
import numpy as np
import pytest

import velsift
from conftest import tones

X = tones(300)

# (emd keywords, the command line's options for the same decomposition).
EMD_CASES = [
    ({}, ["--bc", "1", "--stop", "cauchy", "--max-extrema", "1", "--max-energy-ratio", "20"]),
    ({"end_condition": "mirror", "sift_iterations": 7, "max_num_imf": 5,
      "max_num_extrema": None, "max_energy_ratio": None, "measure": False},
     ["--bc", "2", "--iterations", "7", "--imfs", "6"]),
    ({"end_condition": "none", "interpolation": "pchip", "stop": "snumber", "s_number": 3,
      "max_energy_ratio": 35.5},
     ["--bc", "0", "--spline", "pchip", "--stop", "snumber", "--s-number", "3",
      "--max-extrema", "1", "--max-energy-ratio", "35.5"]),
    ({"interpolation": "natural", "stop": "threshold", "theta1": 0.1, "theta2": 0.6,
      "alpha": 0.1, "sift_max_iterations": 30, "max_num_extrema": 3},
     ["--bc", "1", "--spline", "natural", "--stop", "threshold", "--theta1", "0.1",
      "--theta2", "0.6", "--alpha", "0.1", "--max-passes", "30", "--max-extrema", "3",
      "--max-energy-ratio", "20"]),
    ({"interpolation": "clamped", "sift_relative_tolerance": 1e-4, "max_num_imf": 3},
     ["--bc", "1", "--spline", "clamped", "--stop", "cauchy", "--tolerance", "1e-4",
      "--imfs", "4", "--max-extrema", "1", "--max-energy-ratio", "20"]),
    ({"max_num_imf": 0}, ["--bc", "1", "--stop", "cauchy", "--imfs", "1", "--max-extrema", "1",
                          "--max-energy-ratio", "20"]),
]


def same_bits(a, b):
    a, b = np.asarray(a), np.asarray(b)
    return a.shape == b.shape and np.array_equal(a.view(np.uint64), b.view(np.uint64))


@pytest.mark.parametrize("keywords,options", EMD_CASES)
def test_emd_has_the_command_lines_bits(tool, keywords, options):
    imfs, residual, info = velsift.emd(X, **keywords)
    columns = tool(X, *options)
    k = info.num_imf
    assert k == imfs.shape[0] and k >= 0
    assert same_bits(imfs, columns[:, :k].T)
    assert same_bits(residual, columns[:, k])
    assert not columns[:, k + 1:].any()  # the command line's zero columns after the residue
    assert len(info.num_sifts) == k and all(p >= 1 for p in info.num_sifts)


ENSEMBLE_CASES = [
    ("eemd", {"ensemble_size": 6, "seed": 11, "noise_strength": 0.3, "max_num_imf": 4},
     ["--ensemble", "6", "--seed", "11", "--noise-strength", "0.3", "--imfs", "5", "--bc", "1"]),
    ("ceemdan", {"ensemble_size": 4, "pairs": True, "end_condition": "mirror",
                 "sift_iterations": 6},
     ["--ensemble", "4", "--pairs", "--bc", "2", "--iterations", "6"]),
    ("eemd", {"ensemble_size": 5, "seed": 2, "stop": "cauchy", "max_num_extrema": 1,
              "max_energy_ratio": 20},
     ["--ensemble", "5", "--seed", "2", "--bc", "1", "--stop", "cauchy", "--max-extrema", "1",
      "--max-energy-ratio", "20"]),
    ("ceemdan", {"ensemble_size": 4, "interpolation": "pchip", "stop": "snumber", "s_number": 3},
     ["--ensemble", "4", "--bc", "1", "--spline", "pchip", "--stop", "snumber",
      "--s-number", "3"]),
]


@pytest.mark.parametrize("method,keywords,options", ENSEMBLE_CASES)
def test_ensembles_have_the_command_lines_bits(tool, method, keywords, options):
    imfs, residual, info = getattr(velsift, method)(X, threads=3, **keywords)
    columns = tool(X, "--method", method, "--threads", "2", *options)
    k = info.num_imf
    assert k == imfs.shape[0] and k >= 2
    assert same_bits(imfs, columns[:, :k].T)
    assert same_bits(residual, columns[:, -1])
    assert not columns[:, k:-1].any()


def test_supplied_noise_has_the_command_lines_bits(tool, tmp_path):
    noise = np.random.default_rng(4).standard_normal((3, len(X)))
    path = tmp_path / "noise.csv"
    path.write_text("".join(",".join(repr(float(v)) for v in row) + "\n" for row in noise.T))
    for method in ("eemd", "ceemdan"):
        imfs, residual, info = getattr(velsift, method)(X, noise=noise, noise_strength=0.5)
        columns = tool(X, "--method", method, "--noise", str(path), "--noise-strength", "0.5",
                       "--bc", "1")
        assert info.settings["noise_supplied"] and info.num_imf >= 2
        assert same_bits(imfs, columns[:, :info.num_imf].T)
        assert same_bits(residual, columns[:, -1])


@pytest.mark.parametrize("call", [
    lambda x: velsift.emd(x, max_num_imf=6),
    lambda x: velsift.emd(x, stop="fixed", max_num_extrema=None, threads=2),
    lambda x: velsift.eemd(x, ensemble_size=3, seed=5),
    lambda x: velsift.ceemdan(x, ensemble_size=3, end_condition="mirror"),
])
def test_channels_are_separate_calls(call):
    # A short flat channel stops at once, so the channels' counts differ.
    rows = np.stack([X, X[::-1] * 3.0, tones(300, seed=8), np.zeros(300)])
    imfs, residual, infos = call(rows)
    assert imfs.shape[:2] == (4, max(i.num_imf for i in infos)) and residual.shape == (4, 300)
    assert len({i.num_imf for i in infos}) > 1
    for c in range(4):
        one_imfs, one_residual, one_info = call(rows[c])
        k = one_info.num_imf
        assert one_info == infos[c]
        assert same_bits(imfs[c, :k], one_imfs)
        assert not imfs[c, k:].any()
        assert same_bits(residual[c], one_residual)


def test_the_modes_add_up_to_the_signal():
    for imfs, residual, _ in (velsift.emd(X), velsift.ceemdan(X, ensemble_size=5)):
        assert np.max(np.abs(imfs.sum(axis=0) + residual - X)) < 1e-12


def extrema_and_crossings(h):
    inner = h[1:-1]
    extrema = np.sum((inner > h[:-2]) & (inner > h[2:])) + \
        np.sum((inner < h[:-2]) & (inner < h[2:]))
    signs = np.sign(h[h != 0])
    return int(extrema), int(np.sum(signs[1:] != signs[:-1]))


@pytest.mark.parametrize("keywords", [{"stop": "fixed", "sift_iterations": 4},
                                      {"sift_relative_tolerance": 1e-3}])
def test_the_report_measures_each_imf(keywords):
    imfs, _, info = velsift.emd(X, **keywords)
    assert info.num_imf >= 2
    for k, h in enumerate(imfs):
        assert (info.num_extrema[k], info.num_zerocrossing[k]) == extrema_and_crossings(h)
    # The first IMF's last pass, from the IMF of one pass fewer.
    passes = info.num_sifts[0]
    before = velsift.emd(X, stop="fixed", sift_iterations=passes - 1, max_num_imf=1)[0][0] \
        if passes > 1 else X
    energy = np.sum((before - imfs[0]) ** 2)
    assert info.mean_envelope_energy[0] == pytest.approx(energy, rel=1e-12)
    assert info.relative_tolerance[0] == pytest.approx(energy / np.sum(before ** 2), rel=1e-12)
    if info.settings["stop"] == "cauchy":
        assert all(t < 1e-3 for t, why in zip(info.relative_tolerance, info.sift_stop_reasons)
                   if why == "tolerance")
    assert velsift.eemd(X, ensemble_size=2)[2].num_extrema is None
    unmeasured = velsift.emd(X, measure=False, **keywords)
    assert same_bits(unmeasured[0], imfs) and unmeasured[2].num_sifts == info.num_sifts
    assert unmeasured[2].num_extrema is None and unmeasured[2].relative_tolerance is None


def test_calls_in_any_order_give_the_same_bits():
    # Each thread keeps its workspace from one call to the next.
    cases = [(n, bc) for n in (50, 300, 301) for bc in ("none", "extrapolation", "mirror")]
    first = {case: velsift.emd(tones(case[0], seed=case[0]), end_condition=case[1])
             for case in cases}
    for case in reversed(cases * 2):
        imfs, residual, info = velsift.emd(tones(case[0], seed=case[0]), end_condition=case[1])
        assert same_bits(imfs, first[case][0]) and same_bits(residual, first[case][1])
        assert info == first[case][2]


def test_emd_takes_at_most_matlabs_ten_imfs_by_default(tool):
    # Noise of 65536 samples yields 11 IMFs under velsift's automatic count.
    x = np.random.default_rng(5).uniform(-1.0, 1.0, 65536)
    off = {"max_num_extrema": None, "max_energy_ratio": None}
    imfs, residual, info = velsift.emd(x, **off)
    assert imfs.shape[0] == 10 and info.stop_reason == "max_num_imf reached"
    columns = tool(x, "--bc", "1", "--stop", "cauchy", "--imfs", "11")
    assert same_bits(imfs, columns[:, :10].T) and same_bits(residual, columns[:, 10])
    assert velsift.emd(x, max_num_imf=None, **off)[0].shape[0] == 11
