"""The engine runs with the GIL released, so other Python threads go on,
and Ctrl-C (KeyboardInterrupt) stops a long call: an ensemble through its
stop request, emd between channels."""
import _thread
import threading
import time

import numpy as np
import pytest

import velsift
from conftest import tones

X = tones(4000)
ROWS = np.stack([tones(20000, seed=s) for s in range(8)])
# Calls of a few tenths of a second.
LONG_CALLS = [
    lambda: velsift.emd(ROWS, threads=2, stop="fixed", sift_iterations=200),
    lambda: velsift.eemd(X, ensemble_size=800, threads=2),
    lambda: velsift.ceemdan(X, ensemble_size=150, threads=2),
]


@pytest.mark.parametrize("call", LONG_CALLS)
def test_another_thread_runs_during_a_call(call):
    counts = []
    running = threading.Event()
    done = threading.Event()

    def count():
        running.set()
        while not done.is_set():
            counts.append(time.perf_counter())

    counter = threading.Thread(target=count)
    counter.start()
    running.wait()
    started = time.perf_counter()
    call()
    ended = time.perf_counter()
    done.set()
    counter.join()
    during = [t for t in counts if started < t < ended]
    # With the GIL held, the counter would stand still for the whole call.
    assert ended - started > 0.05
    assert len(during) > 1000
    assert during[-1] - during[0] > 0.5 * (ended - started)


# Calls of a minute or more.
ENDLESS_CALLS = [
    lambda: velsift.eemd(X, ensemble_size=2000, sift_iterations=1000, threads=2),
    lambda: velsift.ceemdan(X, ensemble_size=2000, sift_iterations=1000, threads=2),
    lambda: velsift.eemd(np.stack([X, X]), ensemble_size=2000, sift_iterations=1000, threads=2),
    # emd looks between channels.
    lambda: velsift.emd(np.tile(X, (1000, 1)), stop="fixed", sift_iterations=2000, max_num_imf=3,
                        threads=2),
]


@pytest.mark.parametrize("call", ENDLESS_CALLS)
def test_ctrl_c_stops_a_long_call(call):
    before = velsift.eemd(X[:300], ensemble_size=4)
    timer = threading.Timer(0.2, _thread.interrupt_main)
    started = time.perf_counter()
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        call()
    elapsed = time.perf_counter() - started
    timer.join()
    assert 0.15 < elapsed < 2.0
    # The next call runs as if none had been stopped.
    after = velsift.eemd(X[:300], ensemble_size=4)
    assert np.array_equal(before[0], after[0]) and np.array_equal(before[1], after[1])
