"""velsift: Empirical Mode Decomposition on numpy arrays.

    imfs, residual, info = velsift.emd(x)
    imfs, residual, info = velsift.eemd(x, ensemble_size=100, seed=0)
    imfs, residual, info = velsift.ceemdan(x)
    hs, f, t, inst_freq, inst_energy = velsift.hht(imfs, fs)

imfs holds one IMF a row, (num_imf, N); a (C, N) input gives (C, num_imf, N).
hht gives the Hilbert spectrum and each IMF's instantaneous frequency,
energy, amplitude and phase (an HhtResult).
The engine is velsift's C library, its bits the command line's and the MEX
modules' for the same settings. velsift.dask decomposes stacks of signals on
a Dask cluster. See docs/python.md.
"""
from ._emd import emd
from ._ensembles import ceemdan, eemd
from ._hht import HhtResult, hht
from ._info import Info
from ._velsift import version as __version__

__all__ = ["emd", "eemd", "ceemdan", "hht", "Info", "HhtResult", "__version__"]
