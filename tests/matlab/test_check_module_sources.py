#!/usr/bin/env python3
"""The checker of the source list reads a module's sources from the
conditions of the machine and of the module's own line, and names each
module, source and definition that the list and a build do not share."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKER = os.path.join(HERE, "check_module_sources.py")

LIST = """# two modules sharing a.cpp and b.cpp; b.cpp and its definition on x86 only
module one first
module two second
a.cpp
b.cpp x86 B=1
one.cpp first
two.cpp second
"""
ONE = "module one\nsource a.cpp\nsource b.cpp\ndefine B=1\nsource one.cpp\n"
TWO = "module two\nsource a.cpp\nsource b.cpp\ndefine B=1\nsource two.cpp\n"

# (machine conditions, what the build holds, the finding expected, or None for none)
CASES = [
    ("x86", ONE + TWO, None),
    ("", "module one\nsource a.cpp\nsource one.cpp\nmodule two\nsource two.cpp\nsource a.cpp\n", None),
    ("x86", ONE, "module two is listed but not built"),
    ("x86", ONE + TWO + "module three\nsource a.cpp\n", "module three is built but not listed"),
    ("x86", ONE + TWO.replace("source two.cpp\n", ""), "two: source two.cpp is listed but not built"),
    ("x86", ONE + TWO + "source one.cpp\n", "two: source one.cpp is built but not listed"),
    ("", ONE.replace("define B=1\n", "") + TWO, "two: source b.cpp is built but not listed"),
    ("x86", ONE.replace("define B=1\n", "") + TWO, "one: definition B=1 is listed but not built"),
    ("x86", ONE + TWO + "define C=2\n", "two: definition C=2 is built but not listed"),
    ("x86", "source a.cpp\n" + ONE + TWO, "not a module, or a source or define line after one"),
]


def main():
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        list_file = os.path.join(folder, "list.txt")
        built_file = os.path.join(folder, "built.txt")
        with open(list_file, "w", encoding="utf-8") as handle:
            handle.write(LIST)
        for conditions, built, expected in CASES:
            with open(built_file, "w", encoding="utf-8") as handle:
                handle.write(built)
            result = subprocess.run([sys.executable, CHECKER, list_file, built_file, conditions],
                                    capture_output=True, text=True)
            output = result.stdout + result.stderr
            if expected is None:
                if result.returncode != 0:
                    failures.append("refused with %r:\n%s\n%s" % (conditions, built, output))
            elif result.returncode != 1 or expected not in output:
                failures.append("expected %r (exit 1) with %r for:\n%s\ngot exit %d:\n%s"
                                % (expected, conditions, built, result.returncode, output))
    for failure in failures:
        print(failure)
    print("%d cases, %d failed" % (len(CASES), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
