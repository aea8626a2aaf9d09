#!/usr/bin/env python3
"""Checks that the source list names what a build compiled into each MEX module.

    check_module_sources.py LIST BUILT CONDITIONS

LIST is cmake/module_sources.txt, with "module NAME [CONDITION...]" lines
and source lines "PATH [CONDITION...] [NAME=VALUE...]"; CONDITIONS
(comma-separated) are those of the machine that hold for the build. BUILT
holds, for each module built, a "module NAME" line followed by "source PATH"
and "define NAME=VALUE" lines: of CMake's module targets, written at
configure time, or of the compile and link lines of build_velsift.m or the
Octave package. Exit status 1, naming each difference, when the modules, or
a module's sources or definitions, differ.
"""
import sys


def listed(path, conditions):
    """{module: (sources, definitions)} of the modules the list names."""
    modules, lines = {}, []
    with open(path, encoding="utf-8") as handle:
        for line in handle:
            words = line.split("#", 1)[0].split()
            if words and words[0] == "module":
                if len(words) < 2 or words[1] in modules:
                    raise SystemExit("%s: a module line without a new name: %s" % (path, line.strip()))
                modules[words[1]] = set(words[2:])
            elif words:
                lines.append(words)
    result = {}
    for name, own in modules.items():
        sources, definitions = set(), set()
        for words in lines:
            required = [w for w in words[1:] if "=" not in w]
            if all(w in conditions or w in own for w in required):
                sources.add(words[0])
                definitions.update(w for w in words[1:] if "=" in w)
        result[name] = (sources, definitions)
    return result


def built(path):
    """{module: (sources, definitions)} of BUILT."""
    result, current = {}, None
    with open(path, encoding="utf-8") as handle:
        for line in handle:
            kind, _, value = line.strip().partition(" ")
            if kind == "module":
                if value in result:
                    raise SystemExit("%s: module %s twice" % (path, value))
                current = result[value] = (set(), set())
            elif kind in ("source", "define") and current is not None:
                current[0 if kind == "source" else 1].add(value)
            elif kind:
                raise SystemExit("%s: not a module, or a source or define line after one: %s"
                                 % (path, line.strip()))
    return result


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    conditions = set(filter(None, argv[3].split(",")))
    in_list = listed(argv[1], conditions)
    in_build = built(argv[2])
    findings = ["module %s is built but not listed" % m for m in sorted(set(in_build) - set(in_list))]
    findings += ["module %s is listed but not built" % m for m in sorted(set(in_list) - set(in_build))]
    for module in sorted(set(in_list) & set(in_build)):
        for what, a, b in (("source", in_list[module][0], in_build[module][0]),
                           ("definition", in_list[module][1], in_build[module][1])):
            findings += ["%s: %s %s is built but not listed" % (module, what, x) for x in sorted(b - a)]
            findings += ["%s: %s %s is listed but not built" % (module, what, x) for x in sorted(a - b)]
    for finding in findings:
        print("%s: %s" % (argv[1], finding))
    counts = ", ".join("%s %d sources %d definitions" % (m, len(s), len(d)) for m, (s, d) in sorted(in_build.items()))
    print("conditions: %s; %s in %s; %d difference(s)"
          % (",".join(sorted(conditions)) or "none", counts or "no module", argv[2], len(findings)))
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
