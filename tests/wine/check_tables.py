#!/usr/bin/env python3
"""What a Windows module links to and exports, and how it was compiled.

    check_tables.py OBJDUMP BITS MODULE BUILD [--threaded | --sift | --hht]

- imports: only libmx.dll and libmex.dll (exactly the calls the entry uses)
  and Windows' own DLLs; no MinGW runtime DLL (with --threaded, the module
  starts its worker threads through msvcrt's _beginthreadex, the runtime of
  its std::thread linked in; with --sift, the struct, cell and text calls
  of velsift_sift's settings and report; with --hht, the host call and the
  complex array calls of velsift_hht_mex's transform, and no mexPrintf);
- exports: mexFunction and nothing else, under its plain C name;
- every compile line of our sources (from BUILD's compile_commands.json)
  keeps the floating-point flags, and on 32-bit computes with SSE2 and
  assumes a 4-byte aligned stack at entry;
- 32-bit: no x87 arithmetic in our objects, and mexFunction realigns the stack.
"""
import glob
import json
import os
import re
import shlex
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import objdump  # noqa: E402

WINDOWS_DLL = re.compile(r"^(kernel32\.dll|msvcrt\.dll|api-ms-win-crt-[a-z0-9-]+\.dll|libmx\.dll|libmex\.dll)$")
LIBMX = {"mxCreateDoubleMatrix_700", "mxGetM", "mxGetN", "mxGetNumberOfDimensions_700",
         "mxGetNumberOfElements", "mxGetPr", "mxIsComplex", "mxIsDouble", "mxIsSparse"}
# The ensemble entries' pairs argument may be a logical; their members'
# settings are a struct of velsift_sift's fields.
LIBMX_THREADED = {"mxGetScalar", "mxIsLogical", "mxIsStruct", "mxGetNumberOfFields", "mxGetFieldNameByNumber",
                  "mxGetFieldByNumber_700", "mxIsChar", "mxGetString_700"}
# velsift_sift reads its settings from a struct and writes its report as one.
LIBMX_SIFT = {"mxGetScalar", "mxIsLogical", "mxIsStruct", "mxGetNumberOfFields", "mxGetFieldNameByNumber",
              "mxGetFieldByNumber_700", "mxCreateStructMatrix_700", "mxSetFieldByNumber_700",
              "mxCreateCellMatrix_700", "mxSetCell_700", "mxIsChar", "mxGetString_700", "mxCreateString"}
# velsift_hht_mex reads its codes as scalars and calls the host's fft.
LIBMX_HHT = {"mxGetScalar", "mxGetPi", "mxDestroyArray"}
LIBMEX = {"mexErrMsgIdAndTxt", "mexPrintf"}
LIBMEX_HHT = {"mexErrMsgIdAndTxt", "mexCallMATLABWithTrap"}
FORBIDDEN_FLAGS = ["-ffast-math", "-Ofast", "-funsafe-math-optimizations", "-ffp-contract=fast",
                   "-mfpmath=387"]
# Loading a double into st(0) to return it is the calling convention, not arithmetic.
X87_ARITHMETIC = re.compile(r"f(i?(add|subr?|mul|divr?)[lsqt]?|(add|subr?|mul|divr?)p|sqrt|prem1?|scale"
                            r"|rndint|sin|cos|sincos|ptan|patan|2xm1|yl2x|yl2xp1|xtract)")
# Our sources; their objects are every object of the build but the tests' host's.
OUR_SOURCE = re.compile(r"/(core|arguments|gateway|ensemble|hht)/([^/]+/)*[^/]+\.cpp$")
# velsift is made of at least seven sources of these folders: fewer means
# the build folder was not the module's.
FEWEST = 7


def check_tables(tool, module, bits, threaded, sift, hht=False):
    problems = []
    text = objdump.dump(tool, "-p", module)
    wanted_format = "pei-x86-64" if bits == 64 else "pei-i386"
    if objdump.file_format(text) != wanted_format:
        problems.append("not a %s file" % wanted_format)
    imports, exports = objdump.pe_tables(text)
    print("imported DLLs:", ", ".join(imports))
    for dll in imports:
        if not WINDOWS_DLL.match(dll.lower()):
            problems.append("imports %s, which is neither libmx.dll, libmex.dll nor a Windows DLL" % dll)
    extra = LIBMX_THREADED if threaded else (LIBMX_SIFT if sift else (LIBMX_HHT if hht else set()))
    # velsift_sift prints nothing: it has no automatic count and no notice.
    wanted = {"libmx.dll": LIBMX | extra,
              "libmex.dll": LIBMEX_HHT if hht else LIBMEX - ({"mexPrintf"} if sift else set())}
    for dll, names in wanted.items():
        if dll not in imports:
            problems.append("does not import %s" % dll)
            continue
        print("from %s: %s" % (dll, ", ".join(sorted(imports[dll]))))
        if sorted(imports[dll]) != sorted(names):
            problems.append("imports from %s: %s, expected %s" % (dll, sorted(imports[dll]), sorted(names)))
    if threaded:
        if "_beginthreadex" in imports.get("msvcrt.dll", []):
            print("worker threads: _beginthreadex from msvcrt.dll")
        else:
            problems.append("does not import _beginthreadex from msvcrt.dll: no worker threads linked in")
    print("exports:", ", ".join(exports))
    if exports != ["mexFunction"]:
        problems.append("exports %s, expected exactly ['mexFunction'] (no @N, no underscore)" % exports)
    return problems


def check_compile_lines(build, bits):
    database = os.path.join(build, "compile_commands.json")
    if not os.path.exists(database):
        return ["no %s" % database]
    wanted = ["-ffp-contract=off", "-fno-fast-math"]
    if bits == 32:
        wanted += ["-msse2", "-mfpmath=sse", "-mincoming-stack-boundary=2"]
    problems, checked = [], 0
    with open(database, encoding="utf-8") as handle:
        entries = json.load(handle)
    for entry in entries:
        if not OUR_SOURCE.search(entry["file"]):
            continue
        arguments = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
        problems += ["%s compiled without %s" % (entry["file"], flag) for flag in wanted if flag not in arguments]
        problems += ["%s compiled with %s" % (entry["file"], flag) for flag in FORBIDDEN_FLAGS if flag in arguments]
        checked += 1
    print("compile lines checked:", checked)
    if checked < FEWEST:
        problems.append("only %d compile lines of core, arguments, gateway and ensemble found" % checked)
    return problems


def check_x87(tool, module, build, threaded):
    objects = [path for path in glob.glob(os.path.join(build, "**", "*.obj"), recursive=True)
               if not os.path.relpath(path, build).startswith(("tests" + os.sep, "CMakeFiles" + os.sep))]
    problems = []
    if len(objects) < FEWEST:
        problems.append("only %d objects of core, arguments, gateway and ensemble found" % len(objects))
    if threaded:
        ensemble = [path for path in objects if "/ensemble/" in path]
        if len(ensemble) < 2:
            problems.append("only %d objects of the ensemble library found" % len(ensemble))
    for path in objects:
        found = sorted({mnemonic for _, mnemonic, _ in
                        objdump.instructions(objdump.dump(tool, "-d", "--no-show-raw-insn", path))
                        if X87_ARITHMETIC.fullmatch(mnemonic)})
        if found:
            problems.append("x87 arithmetic in %s: %s" % (path, ", ".join(found)))
    print("objects without x87 arithmetic:", len(objects))

    # A caller may hand over a stack aligned to 4 bytes: the entry aligns it
    # to 16 in its prologue, before anything else of ours runs.
    entry = [(mnemonic, operands) for function, mnemonic, operands in
             objdump.instructions(objdump.dump(tool, "-d", "--no-show-raw-insn",
                                               "--disassemble=_mexFunction", module))
             if function == "_mexFunction"][:8]
    if not any(mnemonic == "and" and re.fullmatch(r"\$0xfffffff0,%esp", operands) for mnemonic, operands in entry):
        problems.append("mexFunction does not realign the stack in its prologue:\n    "
                        + "\n    ".join("%s %s" % line for line in entry))
    return problems


def main(argv):
    arguments = [a for a in argv[1:] if a not in ("--threaded", "--sift", "--hht")]
    if len(arguments) != 4 or arguments[1] not in ("32", "64"):
        raise SystemExit(__doc__)
    tool, bits, module, build = arguments[0], int(arguments[1]), arguments[2], arguments[3]
    threaded = "--threaded" in argv
    sift = "--sift" in argv
    if not os.path.exists(module):
        raise SystemExit("%s does not exist (wine.build_windows builds it)" % module)
    problems = check_tables(tool, module, bits, threaded, sift, "--hht" in argv) + check_compile_lines(build, bits)
    if bits == 32:
        problems += check_x87(tool, module, build, threaded)
    if problems:
        print("%s:\n  %s" % (module, "\n  ".join(problems)))
        return 1
    print("%s: tables and compile lines as expected" % module)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
