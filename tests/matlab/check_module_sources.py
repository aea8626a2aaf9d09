#!/usr/bin/env python3
"""Checks that the source list names what a build compiled into the MEX module.

    check_module_sources.py LIST BUILT CONDITIONS

LIST is cmake/module_sources.txt, whose lines are "PATH [CONDITION...]
[NAME=VALUE...]"; CONDITIONS (comma-separated) are those that hold for the
build. BUILT holds "source PATH" and "define NAME=VALUE" lines: of CMake's
module targets, written at configure time, or of the compile lines of
build_velsift.m or the Octave package. Exit status 1, naming each
difference, when the sources or the definitions differ.
"""
import sys


def listed(path, conditions):
    sources, definitions = set(), set()
    with open(path, encoding="utf-8") as handle:
        for line in handle:
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            required = [w for w in words[1:] if "=" not in w]
            if all(w in conditions for w in required):
                sources.add(words[0])
                definitions.update(w for w in words[1:] if "=" in w)
    return sources, definitions


def built(path):
    sources, definitions = set(), set()
    with open(path, encoding="utf-8") as handle:
        for line in handle:
            kind, _, value = line.strip().partition(" ")
            if kind == "source":
                sources.add(value)
            elif kind == "define":
                definitions.add(value)
            elif kind:
                raise SystemExit("%s: not a source or define line: %s" % (path, line.strip()))
    return sources, definitions


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    conditions = set(filter(None, argv[3].split(",")))
    in_list = listed(argv[1], conditions)
    in_build = built(argv[2])
    findings = []
    for what, a, b in (("source", in_list[0], in_build[0]),
                       ("definition", in_list[1], in_build[1])):
        findings += ["%s %s is built but not listed" % (what, x) for x in sorted(b - a)]
        findings += ["%s %s is listed but not built" % (what, x) for x in sorted(a - b)]
    for finding in findings:
        print("%s: %s" % (argv[1], finding))
    print("conditions: %s; %d sources, %d definitions in %s; %d difference(s)"
          % (",".join(sorted(conditions)) or "none", len(in_build[0]), len(in_build[1]), argv[2], len(findings)))
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
