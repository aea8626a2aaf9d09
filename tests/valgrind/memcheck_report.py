#!/usr/bin/env python3
"""memcheck_report.py MEMCHECK.XML [SOURCE_ROOT]

Reads the XML report of a Valgrind memcheck run of Octave and tells apart the
errors that concern velsift from Octave's own: an error is ours when a frame
of its stack (or of its auxiliary stacks: where the block was allocated or
freed) lies in one of our modules (velsift.mex, velsift_eemd.mex,
velsift_ceemdan.mex, velsift_sift.mex), or in a source file under one of our folders (core/,
ensemble/, arguments/, gateway/, hosts/ of SOURCE_ROOT). Invalid reads and writes,
invalid or mismatched frees, uses of uninitialised values, bad system call
arguments and definite leaks of ours fail the run (exit status 1); everything
else is counted and shown as Octave's. Exit status 2 when the report cannot
be read or the run did not finish.
"""
import os
import sys
import xml.etree.ElementTree as ET

OUR_FOLDERS = ("core", "ensemble", "arguments", "gateway", "hosts")
OUR_MODULES = ("velsift.mex", "velsift_eemd.mex", "velsift_ceemdan.mex", "velsift_sift.mex")
# Every kind memcheck reports except the leak kinds that are not definite.
IGNORED_KINDS = {"Leak_PossiblyLost", "Leak_IndirectlyLost", "Leak_StillReachable"}


def frames(error):
    for stack in error.iter("stack"):
        for frame in stack.iter("frame"):
            yield frame


def is_ours(frame, roots):
    obj = frame.findtext("obj") or ""
    if os.path.basename(obj) in OUR_MODULES:
        return True
    directory = frame.findtext("dir") or ""
    source = frame.findtext("file") or ""
    if not source:
        return False
    path = os.path.normpath(os.path.join(directory, source))
    return any(path.startswith(os.path.join(root, folder) + os.sep)
               for root in roots for folder in OUR_FOLDERS)


def describe(error):
    what = error.findtext("what") or error.findtext("xwhat/text") or error.findtext("kind")
    lines = [f"{error.findtext('kind')}: {what}"]
    for frame in list(frames(error))[:12]:
        fn = frame.findtext("fn") or "?"
        where = frame.findtext("file")
        where = f"{where}:{frame.findtext('line')}" if where else os.path.basename(frame.findtext("obj") or "?")
        lines.append(f"    {fn} ({where})")
    return "\n".join(lines)


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    roots = [os.path.normpath(os.path.abspath(r)) for r in argv[2:]]
    try:
        tree = ET.parse(argv[1])
    except (OSError, ET.ParseError) as e:
        print(f"memcheck report: cannot read {argv[1]}: {e}", file=sys.stderr)
        return 2
    root = tree.getroot()
    if root.find("status[state='FINISHED']") is None:
        print("memcheck report: the run did not finish", file=sys.stderr)
        return 2
    ours, theirs = [], []
    for error in root.findall("error"):
        if error.findtext("kind") in IGNORED_KINDS:
            continue
        (ours if any(is_ours(f, roots) for f in frames(error)) else theirs).append(error)
    for error in ours:
        print("memcheck: in velsift: " + describe(error))
    for error in theirs:
        print("memcheck: in Octave (not ours): " + describe(error).splitlines()[0])
    print(f"memcheck: {len(ours)} errors in velsift, {len(theirs)} elsewhere")
    return 1 if ours else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
