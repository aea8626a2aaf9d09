"""The signal argument: any real array-like of shape (N,) or (C, N), as a
C-contiguous float64 (C, N) array (no copy when it is one already)."""
import numpy as np


def read_signal(x, name="x"):
    """(rows, one) with rows a C-contiguous float64 (C, N) array and one
    True for a 1-D signal; TypeError or ValueError for what is no signal."""
    array = np.asarray(x)
    kind = array.dtype.kind
    if kind not in "fiu":
        if kind == "c":
            raise TypeError(f"{name} must be real, not complex")
        raise TypeError(f"{name} must be an array of real numbers, not of {array.dtype}")
    if array.ndim == 1:
        one = True
        array = array.reshape(1, -1)
    elif array.ndim == 2:
        one = False
    else:
        raise ValueError(f"{name} must be 1-D (N,) or 2-D (C, N), one signal a row; "
                         f"it has {array.ndim} dimensions")
    if array.shape[1] == 0 or array.shape[0] == 0:
        raise ValueError(f"{name} is empty {tuple(array.shape)}: "
                         "a signal needs at least one sample")
    # Other dtypes, other byte orders and strided views are converted once.
    return np.ascontiguousarray(array, dtype=np.float64), one


def first_not_finite(rows):
    """The index of the first sample that is NaN or infinite, or None."""
    bad = ~np.isfinite(rows)
    if not bad.any():
        return None
    c, i = np.unravel_index(int(np.argmax(bad)), rows.shape)
    return int(c), int(i)
