#!/usr/bin/env python3
"""Writes the hand-made seeds of the fuzz targets into corpus/<target>/seed-*.

The byte layouts are the ones the targets read (see the top of fuzz_core.cpp,
fuzz_cli.cpp, fuzz_mex.cpp, fuzz_ensemble_mex.cpp and fuzz_sift_mex.cpp). Files the fuzzers found and that were kept
(named by their hash) are left alone. Run it again after a change of a
layout: python3 tests/fuzz/make_seeds.py

The hash-named files are what scripts/fuzz.sh runs found beyond the seeds,
kept when they reach code the corpus did not (edges only, so that the corpus
stays small):
  build-fuzz/tests/fuzz/velsift_fuzz_<target> -merge=1 -use_counters=0 \
      tests/fuzz/corpus/<target> build-fuzz/corpus/<target>
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed-" + name), "wb") as f:
        f.write(data)


# --- samples as fuzz::Input::sample reads them ------------------------------
# A tag below 200 is a value of the grid (tag - 100) + byte / 64; a tag from
# 200 on picks one of 14 kinds by tag % 14.
KIND = {"zero": 0, "negzero": 1, "nan": 2, "negnan": 3, "inf": 4, "neginf": 5,
        "denormal": 6, "negmin": 7, "max": 8, "negmax": 9, "tiny": 10, "huge": 11,
        "int": 12, "raw": 13}


def special(kind, extra=b""):
    j = KIND[kind]
    return bytes([200 + (j - 200 % 14) % 14]) + extra


def grid(v):
    v = max(-100.0, min(99.98, v))
    whole = math.floor(v)
    frac = int(round((v - whole) * 64))
    if frac == 64:
        whole, frac = whole + 1, 0
    return bytes([int(whole) + 100, frac])


def samples(values):
    out = b""
    for v in values:
        out += grid(v) if isinstance(v, (int, float)) else v
    return out


def tones(n):
    return [math.sin(2 * math.pi * i / 7.3) + 0.8 * math.sin(2 * math.pi * i / 61) + 0.01 * i
            for i in range(n)]


# --- core: bc, spline, imfs, iterations, flags, length (u16), samples --------
BC = {0: 0, 1: 1, 2: 2, "bad3": 6, "bad-1": 7}
SPLINE = {1: 3, 2: 1, 3: 2, "bad0": 0, "bad4": 4}


def core(bc, spline, imfs_byte, iterations_byte, flags, values, length=None):
    body = samples(values)
    n = len(values) if length is None else length
    return bytes([BC[bc], SPLINE[spline], imfs_byte, iterations_byte, flags]) + \
        struct.pack("<H", n) + body


def imfs(k):
    return (k + 1) % 14  # imfCountOf: b % 14 - 1


def iterations(k):
    return k - 1  # iterationsOf: 1 + b % 12 for b below 240


def make_core():
    t = tones(160)
    for bc in (0, 1, 2):
        for spline in (1, 2, 3):
            write("core", f"tones-bc{bc}-spline{spline}", core(bc, spline, imfs(5), iterations(10), 0, t))
    write("core", "auto-bc1", core(1, 2, imfs(6), iterations(4), 1, t))
    write("core", "line-early-stop", core(2, 2, imfs(5), iterations(10), 0, [0.25 * i - 3 for i in range(40)]))
    write("core", "line-bc1-given", core(1, 2, imfs(4), iterations(3), 0, [0.5 * i for i in range(16)]))
    write("core", "plateaus", core(2, 1, imfs(6), iterations(8), 0,
                                   [float(int(3 * math.sin(i * 0.9))) for i in range(120)]))
    write("core", "nan-inf-zeros", core(0, 2, imfs(4), iterations(5), 0,
                                   [1, special("nan"), 3, special("inf"), -2, special("neginf"), 0.5,
                                    special("negzero"), special("zero"), 4, -4, 2, -1, 3] * 3))
    write("core", "denormals", core(2, 3, imfs(5), iterations(6), 0,
                                    [special("denormal", bytes([k])) if k % 2 else special("negmin", bytes([k]))
                                     for k in range(60)]))
    write("core", "extremes", core(1, 1, imfs(4), iterations(4), 0,
                                   [special("max", bytes([1 + k % 3])) if k % 2 else special("negmax", bytes([k % 5]))
                                    for k in range(50)]))
    write("core", "tiny-and-huge", core(2, 2, imfs(4), iterations(5), 0,
                                        [special("tiny", struct.pack("<h", 300 * k - 5000)) if k % 3 else
                                         special("huge", struct.pack("<h", 77 * k - 900)) for k in range(45)]))
    write("core", "raw-bits", core(0, 3, imfs(3), iterations(3), 0,
                                   [special("raw", struct.pack("<Q", (0x7ff0000000000001 + 977 * k) if k % 4 == 0
                                                              else (0x3ff0000000000000 + 0x123456789 * k)))
                                    for k in range(30)]))
    for n in (1, 2, 3, 4, 5):
        for bc in (0, 1, 2):
            write("core", f"short-{n}-bc{bc}", core(bc, 2, imfs(3), iterations(2), 1 if bc == 1 else 0,
                                                   [(-1) ** i * (i + 1) for i in range(n)]))
    write("core", "long-repeating", core(2, 2, imfs(4), iterations(3), 0, [1, 3, -2, 0.5, 2, -1], length=900))
    write("core", "many-passes", core(0, 2, imfs(2), 247, 0, [1, -1, 2, -2, 1.5, -0.5]))  # 5000 passes
    write("core", "many-imfs", core(2, 2, 251, iterations(2), 0, [1, -1, 2, -2, 1.5, -0.5, 3, 0]))  # 700 columns
    write("core", "many-imfs-bc1", core(1, 3, 250, iterations(1), 0, [1, -1, 2, -2, 1.5]))  # 400 columns
    write("core", "zero-passes", core(2, 2, imfs(3), 240, 0, t[:50]))
    # Refusals: guard, codes, counts, length.
    write("core", "refused-guard", core(2, 2, imfs(4), iterations(3), 0xA3, t[:30]))
    write("core", "refused-bc3", core("bad3", 2, imfs(4), iterations(3), 0, t[:30]))
    write("core", "refused-bc-1", core("bad-1", 2, imfs(4), iterations(3), 0, t[:30]))
    write("core", "refused-spline0", core(2, "bad0", imfs(4), iterations(3), 0, t[:30]))
    write("core", "refused-spline4", core(2, "bad4", imfs(4), iterations(3), 0, t[:30]))
    write("core", "refused-imfs0", core(2, 2, imfs(0), iterations(3), 0, t[:30]))
    write("core", "refused-empty", core(0, 2, imfs(3), iterations(3), 0, []))
    write("core", "refused-too-long-bc1", core(1, 2, imfs(3), iterations(3), 0x0E, t[:10]))
    write("core", "refused-too-long-bc2", core(2, 2, imfs(3), iterations(3), 0xFE, t[:10]))


# --- cli: arguments ended by NUL, one more NUL, then the input text ----------
def cli(args, text):
    if not args:
        return text.encode("latin-1") if isinstance(text, str) else text
    head = b"".join(a.encode("latin-1") + b"\0" for a in args) + b"\0"
    return head + (text.encode("latin-1") if isinstance(text, str) else text)


def make_cli():
    t = tones(120)
    column = "".join("%.17g\n" % v for v in t)
    row = ",".join("%.17g" % v for v in t[:60]) + "\n"
    write("cli", "column", cli([], column))
    write("cli", "row", cli(["--bc", "1", "--spline", "1", "--imfs", "4"], row))
    write("cli", "all-options", cli(["--bc=0", "--spline=3", "--imfs=5", "--iterations=20", "-o", "out.csv",
                                     "--summary", "in.csv"], column))
    write("cli", "auto-count", cli(["--imfs", "0"], "1 2 3 2 1 0 -1 0 1 2 3 4 3 2 1\n"))
    write("cli", "negative-count", cli(["--imfs", "-3", "--bc", "1"], "0;1;0;-1;0;1;0;-1;0;1;0;-1\n"))
    write("cli", "number-syntax", cli(["--iterations", "+0x1.4p3"],
                                      "0x1p3 -0X.8P-1 1e999 -1e-999 4.9406564584124654e-324 nan(1f) -nan INF "
                                      "-Infinity +.5 5. 1E+2\r\n 2 ,3 ; 4\t5\v6\f7\n"))
    write("cli", "bom", cli([], b"\xef\xbb\xbf1,2,3\n4,5,6\n"))
    write("cli", "crlf", cli([], "1\r\n2\r\n3\r\n4\r\n5\r\n"))
    write("cli", "empty-input", cli(["--imfs", "3"], ""))
    write("cli", "only-space", cli([], " \n\t\n"))
    write("cli", "bad-double-comma", cli([], "1,,2\n"))
    write("cli", "bad-leading-comma", cli([], "1\n,2\n"))
    write("cli", "bad-trailing-comma", cli([], "1,2,\n3\n"))
    write("cli", "bad-trailing-comma-at-end", cli([], "1;2;"))
    write("cli", "bad-word", cli([], "1 2 three 4\n"))
    write("cli", "bad-long-field", cli([], "1 " + "9" * 30 + "x" * 30 + "\x01 2\n"))
    write("cli", "bad-nul", cli([], b"1 2\x003 4\n"))
    write("cli", "bad-hex", cli([], "0x 0xg 0x1p\n"))
    write("cli", "bad-sign", cli([], "+-1 --2\n"))
    write("cli", "refused-spline", cli(["--spline", "2.5"], "1 2 3\n"))
    write("cli", "refused-spline-nan", cli(["--spline", "nan"], "1 2 3\n"))
    write("cli", "refused-iterations", cli(["--iterations", "0"], "1 2 3\n"))
    write("cli", "refused-iterations-frac", cli(["--iterations", "1.5"], "1 2 3\n"))
    write("cli", "refused-bc", cli(["--bc", "3"], "1 2 3\n"))
    write("cli", "refused-bc-frac", cli(["--bc", "-0.5", "--imfs", "2.9"], "1 3 2 4 3 5 4 6\n"))
    write("cli", "refused-imfs-range", cli(["--imfs", "2147483648"], "1 2 3\n"))
    write("cli", "refused-empty-output", cli(["--output="], "1 2 3\n"))
    write("cli", "stop-cauchy", cli(["--stop", "cauchy", "--tolerance", "0.05", "--max-passes=7",
                                     "--max-extrema", "1", "--summary"], column))
    write("cli", "stop-threshold", cli(["--stop=threshold", "--theta1", "0.1", "--theta2", "0.4",
                                        "--alpha", "0", "--max-energy-ratio", "20"], row))
    write("cli", "refused-stop-conflict", cli(["--stop", "snumber", "--iterations", "4"], "1 2 3\n"))
    write("cli", "table", cli([], "1,10\n2,20\n3,15\n4,30\n"))
    write("cli", "table-column", cli(["--column", "2", "--header"],
                                     "# exported\ntime,value\n0,1\n1,-2.5\n2,3\n3 ; 0x1p-2\n"))
    write("cli", "table-text-column", cli(["--column=3"], "a,\xc3\xa9t\xc3\xa9,4\n,,5\n x y 6\n"))
    write("cli", "table-short-line", cli(["--column", "2"], "1,2\n3\n"))
    write("cli", "comments", cli(["--imfs", "2"], "  # one\n1 2 3 4 5\n#\n\n"))
    write("cli", "bad-control-in-comment", cli([], "# \x01\n1\n"))
    write("cli", "bad-field-too-long", cli([], "1 " + "1" * 4097 + "\n"))
    write("cli", "bad-byte-early", cli([], b"12\xc3\xa934\n"))
    write("cli", "option-unknown", cli(["--bogus"], "1\n"))
    write("cli", "option-no-value", cli(["--bc"], "1\n"))
    write("cli", "option-not-number", cli(["--imfs", "four"], "1\n"))
    write("cli", "option-value-given", cli(["--summary=yes"], "1\n"))
    write("cli", "option-two-inputs", cli(["a.csv", "b.csv"], "1\n"))
    write("cli", "option-end", cli(["--", "-odd", "--imfs", "2"], "1\n"))
    write("cli", "option-short-output", cli(["-oresult.csv", "-"], "1 2 1 2 1\n"))
    write("cli", "help", cli(["--help"], ""))
    write("cli", "version", cli(["--version"], ""))


# --- mex: count, outputs, failure, then per argument kind, shape, values -----
def mex_signal(values, shape=5, kind=0):
    return bytes([kind, shape]) + struct.pack("<H", len(values)) + samples(values)


def mex_scalar(value_byte, shape=5, kind=0):
    return bytes([kind, shape, value_byte])


# parameterValue: a byte below 64 is the value byte % 16; 64 .. 159 pick from
# the table in fuzz_mex.cpp (index byte % 22; 66 is 3 * 22).
PARAM = {"0.5": 66 + 6, "1.7": 66 + 7, "2.5": 66 + 8, "-0.5": 66 + 9, "1e10": 66 + 12,
         "2^31": 66 + 14}


def mex(args, count=5, nlhs=1, fail=0):
    return bytes([count, nlhs, 0xFC if fail else 0]) + b"".join(args)


def make_mex():
    t = tones(150)
    good = [mex_signal(t), mex_scalar(2), mex_scalar(2), mex_scalar(5), mex_scalar(10)]
    write("mex", "good", mex(good))
    write("mex", "good-no-output", mex(good, nlhs=0))
    write("mex", "auto-count", mex([mex_signal(t), mex_scalar(1), mex_scalar(3), mex_scalar(0), mex_scalar(4)]))
    write("mex", "fractions", mex([mex_signal(t), mex_scalar(PARAM["1.7"]), mex_scalar(1),
                                   mex_scalar(PARAM["-0.5"]), mex_scalar(3)]))
    write("mex", "count-beyond-int", mex([mex_signal(t[:40]), mex_scalar(0), mex_scalar(2),
                                          mex_scalar(PARAM["1e10"]), mex_scalar(2)]))
    write("mex", "nan-inf-zeros", mex([mex_signal([1, special("nan"), 2, special("inf"), -1, special("negzero"),
                                              3, special("denormal", b"\x05"), -2, 1] * 4),
                                  mex_scalar(0), mex_scalar(1), mex_scalar(4), mex_scalar(3)]))
    write("mex", "one-sample", mex([mex_signal([42.5]), mex_scalar(2), mex_scalar(2), mex_scalar(0), mex_scalar(10)]))
    write("mex", "empty-signal", mex([mex_signal([], shape=1), mex_scalar(2), mex_scalar(2), mex_scalar(3),
                                      mex_scalar(10)]))
    write("mex", "count-4", mex(good[:4], count=204))
    write("mex", "count-6", mex(good + [mex_scalar(1)], count=206))
    write("mex", "count-0", mex([], count=200))
    write("mex", "host-fails", mex(good, fail=1))
    write("mex", "refused-spline", mex([mex_signal(t), mex_scalar(2), mex_scalar(PARAM["2.5"]),
                                        mex_scalar(0), mex_scalar(10)]))
    write("mex", "refused-iterations", mex([mex_signal(t), mex_scalar(2), mex_scalar(2),
                                            mex_scalar(0), mex_scalar(0)]))
    write("mex", "refused-bc", mex([mex_signal(t), mex_scalar(3), mex_scalar(2), mex_scalar(0), mex_scalar(10)]))
    write("mex", "refused-column", mex([mex_signal(t[:20], shape=2), mex_scalar(2), mex_scalar(2),
                                        mex_scalar(0), mex_scalar(10)]))
    # Shape 3 is a 2 x (n % 9) matrix: n = 20 gives 2 x 2, four samples.
    matrix = bytes([0, 3]) + struct.pack("<H", 20) + samples(t[:4])
    write("mex", "refused-matrix", mex([matrix, mex_scalar(2), mex_scalar(2),
                                        mex_scalar(0), mex_scalar(10)]))
    for k, shape in enumerate((0xF0, 0xF1, 0xF2, 0xF3, 0xF6, 0xF7, 0xF8)):
        write("mex", f"huge-unbacked-{k}", mex([bytes([0, shape, 0, 0]), mex_scalar(k % 3), mex_scalar(2),
                                                mex_scalar(k % 2), mex_scalar(10)]))
    for position in range(5):
        for kind in (200, 201, 202, 203, 204, 205, 206, 207):
            args = list(good)
            args[position] = (bytes([kind, 5]) + struct.pack("<H", 8)) if position == 0 else bytes([kind, 5])
            write("mex", f"class-{kind - 200}-at-{position}", mex(args))
        if position > 0:
            for shape in (0, 1, 2, 3, 4):
                args = list(good)
                args[position] = bytes([0, shape]) + (bytes([2, 3]) if shape in (3, 4) else b"")
                write("mex", f"shape-{shape}-at-{position}", mex(args))


# --- ensemble_mex: entry, count, outputs, failure, then the arguments -------
# The first five as for mex (signals of up to 39 samples: the length is the
# u16 % 40); then per further argument a kind, a shape and its values.
# furtherValue: a byte below 96 is the value byte % 8; 96 .. 199 pick from the
# table in fuzz_ensemble_mex.cpp (index byte % 26; 104 is 4 * 26).
FURTHER = {"0.2": 104 + 4, "-0": 104 + 5, "-1": 104 + 6, "0.5": 104 + 7, "inf": 104 + 10,
           "1025": 104 + 16, "2^31-1": 104 + 18, "2^31": 104 + 19, "2^53": 104 + 21,
           "2^53+2": 104 + 22, "nan": 104 + 23}
EEMD, CEEMDAN = 0, 1
# Shapes of the further arguments (shape % 16; members - 1 in bits 4 and 5).
EMPTY_ROW, EMPTY, NOISE, NOISE_WIDE, NOISE_NARROW, NOISE_TRANSPOSED, PAGES = 0, 1, 5, 7, 8, 9, 10


def further(value_byte, shape=12, kind=0):
    return bytes([kind, shape, value_byte])


def noise(members, values, shape=NOISE, kind=0):
    return bytes([kind, shape | ((members - 1) << 4)]) + samples(values)


def ensemble(entry, args, count=0, nlhs=1, fail=0):
    # count 0 to 4 (below 200) give 7 to 11 arguments; from 200 on, count % 13.
    return bytes([entry, count, nlhs, 0xFC if fail else 0]) + b"".join(args)


def make_ensemble_mex():
    t = tones(24)
    five = [mex_signal(t), mex_scalar(2), mex_scalar(2), mex_scalar(4), mex_scalar(6)]
    auto = five[:3] + [mex_scalar(0)] + five[4:]
    for entry, name in ((EEMD, "eemd"), (CEEMDAN, "ceemdan")):
        seven = five + [further(FURTHER["0.2"]), further(5)]
        write("ensemble_mex", f"{name}-count", ensemble(entry, seven))
        write("ensemble_mex", f"{name}-seed-threads", ensemble(entry, seven + [further(7), further(2)], count=2))
        write("ensemble_mex", f"{name}-auto-defaults", ensemble(entry, auto + [further(FURTHER["0.5"]), further(3),
                                                                          further(0, shape=EMPTY),
                                                                          further(0, shape=EMPTY_ROW)], count=2))
        rows = [math.cos(1.3 * k) for k in range(3 * len(t))]
        write("ensemble_mex", f"{name}-noise", ensemble(entry, five + [further(1), noise(3, rows)]))
        write("ensemble_mex", f"{name}-noise-seed", ensemble(entry, five + [further(1), noise(3, rows), further(4)],
                                                           count=1))
        write("ensemble_mex", f"{name}-noise-columns", ensemble(entry, five + [further(1), noise(2, rows, NOISE_WIDE)]))
        write("ensemble_mex", f"{name}-noise-transposed",
              ensemble(entry, five + [further(1), noise(2, rows, NOISE_TRANSPOSED)]))
        write("ensemble_mex", f"{name}-noise-nan",
              ensemble(entry, five + [further(1), noise(1, [special("nan")] + rows[1:len(t)])]))
        write("ensemble_mex", f"{name}-no-noise", ensemble(entry, five + [further(0), further(1)]))
        write("ensemble_mex", f"{name}-huge-count", ensemble(entry, five + [further(1), further(FURTHER["2^31-1"])]))
        write("ensemble_mex", f"{name}-host-fails", ensemble(entry, seven, fail=1))
        write("ensemble_mex", f"{name}-nan-signal", ensemble(entry, [mex_signal([1, special("nan"), 3, -1, 2, 0] * 3)]
                                                           + five[1:] + [further(1), further(2)]))
        write("ensemble_mex", f"{name}-huge-magnitude",
              ensemble(entry, [mex_signal([special("max", bytes([1 + k % 3])) if k % 2 else
                                           special("negmax", bytes([k % 5])) for k in range(20)])]
                       + five[1:] + [further(1), further(2)]))
        write("ensemble_mex", f"{name}-empty-signal", ensemble(entry, [mex_signal([], shape=1)] + five[1:]
                                                             + [further(1), further(3)]))
        write("ensemble_mex", f"{name}-regression-empty-signal-noise-seed",
              ensemble(entry, [mex_signal([], shape=1)] + five[1:] + [further(1), noise(2, [], shape=NOISE),
                                                                    further(3)], count=1))
        write("ensemble_mex", f"{name}-one-sample-noise",
              ensemble(entry, [mex_signal([1.5])] + five[1:] + [further(1), noise(3, [0.5, -0.5, 1])]))
        write("ensemble_mex", f"{name}-huge-unbacked", ensemble(entry, [bytes([0, 0xF6, 0, 0])] + five[1:]
                                                              + [further(1), noise(2, [1, 2, 3])]))
    for nrhs in (0, 4, 6, 10, 11, 12):
        write("ensemble_mex", f"count-{nrhs}", ensemble(EEMD, five + [further(1)] * 7,
                                                       count=200 + (nrhs - 200) % 13))
    # settings, the eleventh: [] keeps the plain members.
    write("ensemble_mex", "settings-empty", ensemble(EEMD, five + [further(FURTHER["0.2"]), further(3), further(1),
                                                                   further(1), further(0), further(0, shape=EMPTY)],
                                                     count=4))
    # Each further check on either side.
    checks = {
        "strength-negative": (5, further(FURTHER["-1"])), "strength-inf": (5, further(FURTHER["inf"])),
        "strength-nan": (5, further(FURTHER["nan"])), "strength-negzero": (5, further(FURTHER["-0"])),
        "strength-empty": (5, further(0, shape=EMPTY)), "strength-pair": (5, further(0, shape=3) + b"\x01\x00"),
        "ensemble-zero": (6, further(0)), "ensemble-fraction": (6, further(FURTHER["0.5"])),
        "ensemble-2^31": (6, further(FURTHER["2^31"])), "ensemble-pages": (6, further(2, shape=PAGES) + b"\x02"),
        "ensemble-empty": (6, further(0, shape=EMPTY)),
        "seed-2^53": (7, further(FURTHER["2^53"])), "seed-beyond-2^53": (7, further(FURTHER["2^53+2"])),
        "seed-negative": (7, further(FURTHER["-1"])), "seed-pair": (7, further(0, shape=4) + b"\x01\x02"),
        "threads-1025": (8, further(FURTHER["1025"])), "threads-fraction": (8, further(FURTHER["0.5"])),
        "threads-nan": (8, further(FURTHER["nan"])),
    }
    base = five + [further(FURTHER["0.2"]), further(3), further(1), further(2)]
    for name, (position, arg) in checks.items():
        args = list(base)
        args[position] = arg
        write("ensemble_mex", f"check-{name}", ensemble(CEEMDAN if position % 2 else EEMD, args, count=2))
    for position in range(5, 9):
        for kind in (200, 201, 204, 206, 207):
            args = list(base)
            args[position] = bytes([kind, 12])
            write("ensemble_mex", f"class-{kind - 200}-at-{position}", ensemble(EEMD, args, count=2))


# --- sift_mex: count, outputs, failure, the signal, then the settings -------
# The settings: a kind (0 a double, 1 a 1 x 2 struct, else a 1 x 1 struct),
# a field count, and per field a name byte (index % 15 into the help's list,
# 240 on an unknown name) and a value: kind % 6 (0 text: index % 18 into the
# table of fuzz_sift_mex.cpp, 1 parameterValue, 2 [], 3 logical, 4 int8,
# 5 byte / 64).
SIFT_FIELD = {name: i for i, name in enumerate(
    ["EndCondition", "Interpolation", "MaxNumIMF", "AutoIMF", "StopRule", "SiftIterations",
     "SiftMaxIterations", "SiftRelativeTolerance", "SNumber", "Theta1", "Theta2", "Alpha",
     "MaxNumExtrema", "MaxEnergyRatio", "MeasureModes"])}
SIFT_TEXT = {t: i for i, t in enumerate(
    ["none", "extrapolation", "mirror", "clamped", "notaknot", "spline", "natural", "pchip", "fixed",
     "cauchy", "snumber", "threshold", "MIRROR", "PChip", "", "linear", "mirrorx", "SNUMBER"])}


def sift_text(name, text):
    return bytes([SIFT_FIELD[name], 0, SIFT_TEXT[text]])


def sift_number(name, value_byte):
    return bytes([SIFT_FIELD[name], 1, value_byte])


def sift_quarter(name, sixty_fourths):
    return bytes([SIFT_FIELD[name], 5, sixty_fourths])


def sift_empty(name):
    return bytes([SIFT_FIELD[name], 2])


def sift(signal, fields, count=0, nlhs=2, fail=0, kind=2):
    return bytes([count, nlhs, fail, ]) + signal + bytes([kind, len(fields)]) + b"".join(fields)


def make_sift_mex():
    t = mex_signal(tones(150))
    fixed_off = [sift_text("StopRule", "fixed"), sift_empty("MaxNumExtrema"), sift_empty("MaxEnergyRatio")]
    write("sift_mex", "defaults", sift(t, []))
    write("sift_mex", "defaults-no-report", sift(t, [], nlhs=1))
    write("sift_mex", "fixed-off", sift(t, fixed_off + [sift_number("SiftIterations", 4)]))
    write("sift_mex", "snumber-pchip", sift(t, [sift_text("StopRule", "SNUMBER"), sift_text("Interpolation", "PChip"),
                                               sift_number("SNumber", 3), sift_text("EndCondition", "none")]))
    write("sift_mex", "threshold", sift(t, [sift_text("StopRule", "threshold"), sift_quarter("Theta1", 5),
                                           sift_quarter("Theta2", 26), sift_quarter("Alpha", 1),
                                           sift_number("SiftMaxIterations", 12)]))
    write("sift_mex", "energy-ratio", sift(t, [sift_quarter("MaxEnergyRatio", 200), sift_number("MaxNumIMF", 6),
                                              bytes([SIFT_FIELD["AutoIMF"], 3, 1])]))
    write("sift_mex", "not-measured", sift(t, [bytes([SIFT_FIELD["MeasureModes"], 3, 0])]))
    write("sift_mex", "unknown-field", sift(t, [bytes([240, 1, 3])]))
    write("sift_mex", "theta1-above-theta2", sift(t, [sift_quarter("Theta1", 60)]))
    write("sift_mex", "bad-tolerance", sift(t, [sift_number("SiftRelativeTolerance", 0)]))
    write("sift_mex", "bad-text", sift(t, [sift_text("EndCondition", "mirrorx")]))
    write("sift_mex", "empty-text", sift(t, [sift_text("StopRule", "")]))
    write("sift_mex", "int8-value", sift(t, [bytes([SIFT_FIELD["SNumber"], 4])]))
    write("sift_mex", "not-a-struct", sift(t, [], kind=0))
    write("sift_mex", "struct-of-two", sift(t, [], kind=1))
    write("sift_mex", "column-signal", sift(mex_signal(tones(20), shape=2), []))
    write("sift_mex", "one-argument", sift(t, [], count=221))
    write("sift_mex", "three-outputs", sift(t, [], nlhs=3))
    write("sift_mex", "host-fails-first", sift(t, [], fail=0xF0))
    write("sift_mex", "host-fails-in-report", sift(t, [], fail=0xF4))
    write("sift_mex", "huge-magnitude", sift(mex_signal([0, special("max", b"\x00"), 0, special("negmax", b"\x00"),
                                                        0, special("max", b"\x00"), 0]),
                                            fixed_off + [sift_text("EndCondition", "none"),
                                                         sift_text("Interpolation", "natural"),
                                                         sift_number("MaxNumIMF", 1)]))
    write("sift_mex", "nan-signal", sift(mex_signal([1, special("nan"), 2, -1, 3, 0] * 5), []))
    write("sift_mex", "huge-unbacked", sift(bytes([0, 0xF6, 0, 0]), []))


if __name__ == "__main__":
    make_core()
    make_cli()
    make_mex()
    make_ensemble_mex()
    make_sift_mex()
