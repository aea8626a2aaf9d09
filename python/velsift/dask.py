"""Many signals on Dask: a stack of signals, one a row, decomposed chunk by
chunk of whole signals on any Dask scheduler, a distributed cluster's
among them. Each chunk is one velsift call on its rows, so the bits are
those of a serial loop over the signals.

    import dask.array as da
    from dask.distributed import Client
    import velsift.dask

    client = Client("scheduler-host:8786")     # or Client(LocalCluster(...))
    x = da.from_array(stack, chunks=(64, -1))  # (C, N), 64 signals a task
    imfs, residual = velsift.dask.decompose(x, "emd", threads=1)
    imfs, residual = dask.compute(imfs, residual)

Needs dask (Debian's python3-dask) and, for a cluster, distributed
(python3-distributed); velsift must be importable on every worker.
"""
import numpy as np

from . import _emd, _ensembles


_METHODS = {"emd": _emd.emd, "eemd": _ensembles.eemd, "ceemdan": _ensembles.ceemdan}


def num_imf_columns(n, max_num_imf=None):
    """The IMF rows every chunk gives for signals of n samples: max_num_imf,
    or the most of the automatic count, floor(log2(n)) - 1."""
    return max(0, n.bit_length() - 2) if max_num_imf is None else max_num_imf


def _chunk(rows, method, k, keywords):
    imfs, residual, _ = _METHODS[method](rows, **keywords)
    out = np.zeros((rows.shape[0], k + 1, rows.shape[1]))
    out[:, :imfs.shape[1]] = imfs
    out[:, k] = residual
    return out


def decompose(signals, method="emd", *, signal_length=None, **keywords):
    """(imfs, residual), lazy dask arrays of shape (C, K, N) and (C, N), of
    `signals`, a (C, N) array (dask or numpy) of C signals, or a 1-D one of
    whole signals of `signal_length` samples end to end.

    method    'emd', 'eemd' or 'ceemdan'; keywords are the method's
              (velsift.emd etc.), checked before any task runs. threads=1
              runs each task on one thread, for workers that run one task
              a core; None (the default) on all of the worker's cores.
    K         num_imf_columns(N, max_num_imf): a signal with fewer IMFs has
              zero rows after its own.
    A dask array keeps its chunks of signals (its samples are joined into
    whole signals); a numpy array goes in chunks of 16 signals.
    """
    import dask.array as da

    if method not in _METHODS:
        raise ValueError(f"method must be 'emd', 'eemd' or 'ceemdan', not {method!r}")
    if not isinstance(signals, da.Array):
        signals = np.asarray(signals)
    if signals.ndim == 1 and signal_length is not None:
        if signal_length < 1 or signals.shape[0] % signal_length:
            raise ValueError(f"signals of {signals.shape[0]} samples are not whole signals of "
                             f"signal_length {signal_length}")
        signals = signals.reshape(-1, signal_length)
    if signals.ndim != 2:
        raise ValueError("signals must be (C, N), one signal a row, or 1-D with signal_length; "
                         f"it has {signals.ndim} dimensions")
    if not isinstance(signals, da.Array):
        signals = da.from_array(signals, chunks=(16, -1))
    signals = signals.rechunk({1: -1})
    n = signals.shape[1]
    # The keywords' refusals here, not in a worker's task.
    _METHODS[method](np.zeros(min(n, 64)), **keywords)
    k = num_imf_columns(n, keywords.get("max_num_imf"))
    columns = signals.map_blocks(_chunk, method, k, keywords, dtype=np.float64, new_axis=1,
                                 chunks=(signals.chunks[0], (k + 1,), (n,)))
    return columns[:, :k], columns[:, k]
