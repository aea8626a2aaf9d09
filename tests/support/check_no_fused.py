#!/usr/bin/env python3
"""No fused multiply-add instruction in AArch64 or x86-64 code: a fused
instruction rounds once where the source rounds twice, which changes the bits.

    check_no_fused.py OBJDUMP FILE...
    check_no_fused.py --probe CXX OBJDUMP PROBE WORK [OPTION...]

Every FILE (archive, object or program) is disassembled; each must be
AArch64 or x86-64 code that multiplies doubles (so that the search looks at
floating-point code at all) and hold none of the scalar and vector fused
forms (SVE's on AArch64, FMA's and AVX-512's on x86-64). With --probe, the
check itself is tried on PROBE built into WORK both ways, with the
compiler's OPTIONs: it must pass the object built with -ffp-contract=off
and fail the one built with -ffp-contract=fast, naming its fused
instruction.
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import objdump  # noqa: E402

# Per object format: the fused mnemonics, the multiplies of doubles, and the
# fused instruction the probe built to contract must show.
ARCHES = {
    "elf64-littleaarch64": (re.compile(r"fn?(madd|msub|mla|mls|mad|msb)"),
                            re.compile(r"fmul"), "fmadd"),
    "elf64-x86-64": (re.compile(r"vfn?m(add|sub|addsub|subadd)\d{3}[sp][sd]"),
                     re.compile(r"v?mul[sp]d"), "vfmadd"),
}


def problems_of(tool, path):
    """What is wrong with PATH, one line each; none when it is as it should be."""
    if not os.path.exists(path):
        return ["%s does not exist" % path]
    text = objdump.dump(tool, "-d", "--no-show-raw-insn", path)
    arch = ARCHES.get(objdump.file_format(text))
    if arch is None:
        return ["%s: neither AArch64 nor x86-64 code" % path]
    fused_form, multiply, _ = arch
    code = objdump.instructions(text)
    fused = [(mnemonic, operands) for _, mnemonic, operands in code if fused_form.fullmatch(mnemonic)]
    if fused:
        return ["%s: %d fused multiply-add instructions, the first: %s %s" % ((path, len(fused)) + fused[0])]
    if not any(multiply.fullmatch(mnemonic) for _, mnemonic, _ in code):
        return ["%s: no multiply of doubles at all, so no floating-point code was seen" % path]
    return []


def check(tool, paths):
    problems = [line for path in paths for line in problems_of(tool, path)]
    if problems:
        print("fused multiply-add check failed:\n  " + "\n  ".join(problems))
        return 1
    print("no fused multiply-add in %d files" % len(paths))
    return 0


def probe(compiler, tool, source, work, *options):
    os.makedirs(work, exist_ok=True)
    found = {}
    for contract in ("off", "fast"):
        path = os.path.join(work, "probe-%s.o" % contract)
        subprocess.run([compiler, "-O2", *options, "-ffp-contract=" + contract, "-c", source, "-o", path],
                       check=True)
        found[contract] = problems_of(tool, path)
    if found["off"]:
        raise SystemExit("the check fails the probe built with -ffp-contract=off: %s" % found["off"])
    if not found["fast"]:
        raise SystemExit("the check passes the probe built with -ffp-contract=fast")
    if not any(re.search(r": %s\w* " % name, line) for line in found["fast"] for _, _, name in ARCHES.values()):
        raise SystemExit("the check fails the -ffp-contract=fast probe without naming its fused instruction: %s"
                         % found["fast"])
    print("the check passes -ffp-contract=off and fails -ffp-contract=fast")
    return 0


def main(argv):
    if len(argv) >= 6 and argv[1] == "--probe":
        return probe(*argv[2:])
    if len(argv) < 3 or argv[1].startswith("-"):
        raise SystemExit(__doc__)
    return check(argv[1], argv[2:])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
