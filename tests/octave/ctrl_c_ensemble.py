#!/usr/bin/env python3
"""Ctrl-C stops a long velsift_eemd or velsift_ceemdan call in Octave, and
Octave keeps running.

    ctrl_c_ensemble.py OCTAVE_CLI TEST_FOLDER MODULE_FOLDER

Runs test_velsift_ensemble_ctrl_c.m in octave-cli, which waits for a file
of the driver's before each call. For each module the driver then waits
until the call's two worker threads show in Octave's thread count
(/proc/PID/status), so that SIGINT reaches the module and not the
interpreter, and then sends it. Each call must end with its
velsift:...:interrupted error within a few seconds; without the stop it
would run for about an hour, and the driver ends Octave after the bound.
"""
import os
import queue
import signal
import subprocess
import sys
import tempfile
import threading
import time

BOUND = 30.0  # seconds for each step: Octave's start, the workers' start, the stop


def threads_of(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("Threads:"):
                return int(line.split()[1])
    raise RuntimeError("no thread count for process %d" % pid)


def main():
    octave, tests, modules = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as folder:
        return run(octave, tests, modules, folder)


def run(octave, tests, modules, folder):
    expression = ("addpath('%s'); addpath('%s'); test_velsift_ensemble_ctrl_c('%s')"
                  % (tests, modules, folder))
    env = dict(os.environ, OPENBLAS_NUM_THREADS="1", OMP_NUM_THREADS="1")
    octave_process = subprocess.Popen(
        [octave, "--no-gui", "--norc", "--quiet", "--no-window-system", "--eval", expression],
        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
        text=True, env=env)
    lines = queue.Queue()

    def read():
        for line in octave_process.stdout:
            lines.put(line.rstrip("\n"))
        lines.put(None)

    threading.Thread(target=read, daemon=True).start()
    seen = []

    def expect(prefix):
        deadline = time.monotonic() + BOUND
        while True:
            try:
                line = lines.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                line = None
            if line is None:
                raise AssertionError("no line starting with %r within %.0f s" % (prefix, BOUND))
            seen.append(line)
            if line.startswith(prefix):
                return line

    try:
        for component, name in (("velsift:eemd", "velsift_eemd"),
                                ("velsift:ceemdan", "velsift_ceemdan")):
            expect("ready " + name)
            idle = threads_of(octave_process.pid)
            open(os.path.join(folder, "go_" + name), "w").close()
            deadline = time.monotonic() + BOUND
            while threads_of(octave_process.pid) < idle + 2:
                if time.monotonic() > deadline:
                    raise AssertionError("%s started no worker threads" % name)
                time.sleep(0.01)
            os.kill(octave_process.pid, signal.SIGINT)
            caught = expect("caught ")
            if not caught.startswith("caught %s:interrupted after" % component):
                raise AssertionError("%s ended with: %s" % (name, caught))
        expect("alive 64 x 3")
        status = octave_process.wait(timeout=BOUND)
        if status != 0:
            raise AssertionError("octave-cli ended with status %d" % status)
    except (AssertionError, RuntimeError, subprocess.TimeoutExpired) as failure:
        octave_process.kill()
        octave_process.wait()
        print("\n".join(seen))
        print("FAILED: %s" % failure)
        return 1
    print("\n".join(seen))
    return 0


if __name__ == "__main__":
    sys.exit(main())
