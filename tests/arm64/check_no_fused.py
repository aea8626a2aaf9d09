#!/usr/bin/env python3
"""No fused multiply-add instruction in AArch64 code: a fused instruction
rounds once where the source rounds twice, which changes the bits.

    check_no_fused.py OBJDUMP FILE...
    check_no_fused.py --probe CXX OBJDUMP PROBE WORK

Every FILE (archive, object or program) is disassembled; each must be
AArch64 code that multiplies doubles (so that the search looks at
floating-point code at all) and hold none of the scalar and vector fused
forms, nor SVE's. With --probe, the check itself is tried on PROBE built
into WORK both ways: it must pass the object built with -ffp-contract=off
and fail the one built with -ffp-contract=fast, naming its fmadd.
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import objdump  # noqa: E402

FUSED = re.compile(r"fn?(madd|msub|mla|mls|mad|msb)")


def problems_of(tool, path):
    """What is wrong with PATH, one line each; none when it is as it should be."""
    if not os.path.exists(path):
        return ["%s does not exist" % path]
    text = objdump.dump(tool, "-d", "--no-show-raw-insn", path)
    if objdump.file_format(text) != "elf64-littleaarch64":
        return ["%s: not AArch64 code" % path]
    code = objdump.instructions(text)
    fused = [(mnemonic, operands) for _, mnemonic, operands in code if FUSED.fullmatch(mnemonic)]
    if fused:
        return ["%s: %d fused multiply-add instructions, the first: %s %s" % ((path, len(fused)) + fused[0])]
    if not any(mnemonic == "fmul" for _, mnemonic, _ in code):
        return ["%s: no fmul at all, so no floating-point code was seen" % path]
    return []


def check(tool, paths):
    problems = [line for path in paths for line in problems_of(tool, path)]
    if problems:
        print("fused multiply-add check failed:\n  " + "\n  ".join(problems))
        return 1
    print("no fused multiply-add in %d files" % len(paths))
    return 0


def probe(compiler, tool, source, work):
    os.makedirs(work, exist_ok=True)
    found = {}
    for contract in ("off", "fast"):
        path = os.path.join(work, "probe-%s.o" % contract)
        subprocess.run([compiler, "-O2", "-ffp-contract=" + contract, "-c", source, "-o", path], check=True)
        found[contract] = problems_of(tool, path)
    if found["off"]:
        raise SystemExit("the check fails the probe built with -ffp-contract=off: %s" % found["off"])
    if not found["fast"]:
        raise SystemExit("the check passes the probe built with -ffp-contract=fast")
    if not any(": fmadd " in line for line in found["fast"]):
        raise SystemExit("the check fails the -ffp-contract=fast probe without naming its fmadd: %s" % found["fast"])
    print("the check passes -ffp-contract=off and fails -ffp-contract=fast")
    return 0


def main(argv):
    if len(argv) == 6 and argv[1] == "--probe":
        return probe(*argv[2:])
    if len(argv) < 3 or argv[1].startswith("-"):
        raise SystemExit(__doc__)
    return check(argv[1], argv[2:])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
