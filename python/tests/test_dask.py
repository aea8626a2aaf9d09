"""velsift.dask on a LocalCluster of two worker processes: the bits of a
serial loop over the signals."""
import numpy as np
import pytest

import velsift
from conftest import tones

distributed = pytest.importorskip(
    "distributed", reason="velsift.dask's cluster test needs python3-distributed")
import dask  # noqa: E402
import dask.array as da  # noqa: E402

import velsift.dask  # noqa: E402

N = 500
STACK = np.stack([tones(N, seed=s) * (1 + s % 3) for s in range(10)])


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster:
        with distributed.Client(cluster) as c:
            yield c


def serial(method, keywords, k):
    imfs = np.zeros((len(STACK), k, N))
    residual = np.zeros((len(STACK), N))
    for c, x in enumerate(STACK):
        one_imfs, residual[c], _ = getattr(velsift, method)(x, **keywords)
        imfs[c, :len(one_imfs)] = one_imfs
    return imfs, residual


@pytest.mark.parametrize("method,keywords,signals", [
    ("emd", {"threads": 1}, da.from_array(STACK, chunks=(3, 100))),
    ("eemd", {"ensemble_size": 4, "threads": 1, "max_num_imf": 5}, STACK),
    ("ceemdan", {"ensemble_size": 3}, da.from_array(STACK.ravel(), chunks=2 * N)),
])
def test_the_cluster_gives_a_serial_loops_bits(client, method, keywords, signals):
    assert len(client.scheduler_info()["workers"]) == 2
    imfs, residual = velsift.dask.decompose(signals, method, signal_length=N, **keywords)
    k = velsift.dask.num_imf_columns(N, keywords.get("max_num_imf"))
    assert imfs.shape == (len(STACK), k, N) and residual.shape == (len(STACK), N)
    got = dask.compute(imfs, residual)
    expected = serial(method, keywords, k)
    assert np.array_equal(got[0], expected[0]) and np.array_equal(got[1], expected[1])
    assert np.any(got[0][:, -1] != 0) or method != "eemd"


def test_refusals_come_before_any_task(client):
    with pytest.raises(ValueError, match="stop must be one of"):
        velsift.dask.decompose(STACK, "emd", stop="sometimes")
    with pytest.raises(ValueError, match="not whole signals"):
        velsift.dask.decompose(STACK.ravel(), "emd", signal_length=N + 1)
