#!/usr/bin/env python3
"""Checks memcheck_report.py on small reports: an error with a frame in one
of our modules or in one of our source folders fails the run, Octave's own
errors and leaks other than definite ones do not, and an unfinished run or
an unreadable report is an error of its own."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPORT = os.path.join(HERE, "memcheck_report.py")
ROOT = "/src/velsift"


def frame(fn, obj, directory=None, source=None):
    xml = f"<frame><ip>0x1</ip><obj>{obj}</obj><fn>{fn}</fn>"
    if source:
        xml += f"<dir>{directory}</dir><file>{source}</file><line>7</line>"
    return xml + "</frame>"


def error(kind, *stack):
    return f"<error><unique>0x1</unique><tid>1</tid><kind>{kind}</kind><what>w</what>" \
           f"<stack>{''.join(stack)}</stack></error>"


def report(errors, finished=True):
    state = "FINISHED" if finished else "RUNNING"
    return ("<?xml version=\"1.0\"?><valgrindoutput><protocolversion>4</protocolversion>"
            "<status><state>RUNNING</state></status>" + "".join(errors) +
            f"<status><state>{state}</state></status></valgrindoutput>")


OCTAVE = frame("octave::tree_evaluator::visit", "/usr/lib/liboctinterp.so.10")
MEX = frame("mexFunction", "/build/octave/velsift.mex")
EEMD_MEX = frame("mexFunction", "/build/octave/velsift_eemd.mex")
CEEMDAN_MEX = frame("mexFunction", "/build/octave/velsift_ceemdan.mex")
ENSEMBLE_SOURCE = frame("runEemd", "/build/octave/other.so", ROOT + "/ensemble", "eemd.cpp")
SOURCE = frame("runEmd", "/build/octave/other.so", ROOT + "/core", "run_emd.cpp")
ELSEWHERE = frame("runEmd", "/usr/lib/x.so", "/elsewhere/core", "run_emd.cpp")

CASES = [
    ("invalid write in velsift.mex", [error("InvalidWrite", MEX, OCTAVE)], True, 1),
    ("invalid read below Octave, called from velsift.mex",
     [error("InvalidRead", OCTAVE, MEX)], True, 1),
    ("invalid write in velsift_eemd.mex", [error("InvalidWrite", EEMD_MEX, OCTAVE)], True, 1),
    ("invalid read below Octave, called from velsift_ceemdan.mex",
     [error("InvalidRead", OCTAVE, CEEMDAN_MEX)], True, 1),
    ("invalid read in the ensembles' source", [error("InvalidRead", ENSEMBLE_SOURCE)], True, 1),
    ("definite leak allocated by our source", [error("Leak_DefinitelyLost", SOURCE, OCTAVE)], True, 1),
    ("uninitialised value in our source", [error("UninitCondition", SOURCE)], True, 1),
    ("Octave's own invalid read", [error("InvalidRead", OCTAVE)], True, 0),
    ("a file of the same name elsewhere", [error("InvalidRead", ELSEWHERE)], True, 0),
    ("possible leak through velsift.mex", [error("Leak_PossiblyLost", MEX)], True, 0),
    ("no error at all", [], True, 0),
    ("an unfinished run", [], False, 2),
]


def run(text):
    with tempfile.NamedTemporaryFile("w", suffix=".xml", delete=False) as f:
        f.write(text)
        path = f.name
    try:
        return subprocess.run([sys.executable, REPORT, path, ROOT], capture_output=True,
                              text=True).returncode
    finally:
        os.unlink(path)


def main():
    failed = 0
    for what, errors, finished, expected in CASES:
        code = run(report(errors, finished))
        if code != expected:
            print(f"FAILED: {what}: exit status {code}, expected {expected}")
            failed += 1
    code = run("<valgrindoutput><status>")
    if code != 2:
        print(f"FAILED: an unreadable report: exit status {code}, expected 2")
        failed += 1
    total = len(CASES) + 1
    print(f"{total - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
