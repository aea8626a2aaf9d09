#!/usr/bin/env python3
"""Runs velsift_bench (or reads its JSON) and prints a Markdown table.

    bench/report.py                         # runs build/bench/velsift_bench
    bench/report.py --binary PATH [-- ARGS] # another binary, extra benchmark args
    bench/report.py --json FILE             # a saved --benchmark_format=json run
    bench/report.py --save-json FILE        # also keep the raw JSON of this run
    bench/report.py --pin 1                 # run under taskset -c 1
    bench/report.py --repetitions 5         # each benchmark 5 times, the fastest kept
    bench/report.py --update                # rewrite bench/RESULTS.md and the table of
                                            # docs/benchmarks.md
    bench/report.py --ensemble [--update]   # build/bench/velsift_bench_ensemble, the ensemble
                                            # table of docs/benchmarks.md (medians of the repetitions)

The figures of bench/RESULTS.md and of the benchmark table of
docs/benchmarks.md come from one command, run from a Release build in build/:

    python3 bench/report.py --pin 5 --repetitions 5 --update

(about six minutes). --update writes RESULTS.md whole (summary, machine,
command, every case) and replaces the lines of docs/benchmarks.md between
its two benchmark markers; the rest of that page is left as it is.

Pinning keeps the whole run on one CPU, so the floor and the decompositions
it is compared with are timed on the same core: on a shared virtual machine
some CPUs can be twice as slow as others at the same moment.

With repetitions, run in random order across the benchmarks, each row shows
the fastest repetition of its benchmark (and the floor its fastest): on a
shared machine the other tenants only ever add time, so the minimum is the
figure that repeats from run to run.

The benchmark's own console output goes to standard error while it runs; the
Markdown (machine line, the decomposition table, the floor/copy table, the
small-call overhead table and the table of runSift's stop rules) goes
to standard output. Each decomposition row shows ns per sample and sifting
pass and its ratio to the streaming floor of the same N.

With --ensemble it runs the ensembles' benchmark instead and makes the
ensemble table of docs/benchmarks.md (--update replaces the lines between its
own two markers there); with repetitions each figure is the median of them,
and each efficiency the median one-thread time over (threads x the median
all-core time): the ensembles' figures move with the load of the whole machine, which
a minimum hides.

    python3 bench/report.py --ensemble --repetitions 5 --update

Python 3 standard library only.
"""
import argparse
import datetime
import json
import os
import platform
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, os.pardir))
DEFAULT_BINARY = os.path.join(ROOT, "build", "bench", "velsift_bench")
DEFAULT_DOCS_PAGE = os.path.join(ROOT, "docs", "benchmarks.md")
DEFAULT_RESULTS = os.path.join(ROOT, "bench", "RESULTS.md")
TABLE_BEGIN = "<!-- benchmark table: made by bench/report.py --update -->"
TABLE_END = "<!-- end of the benchmark table -->"
DEFAULT_ENSEMBLE_BINARY = os.path.join(ROOT, "build", "bench", "velsift_bench_ensemble")
ENSEMBLE_BEGIN = "<!-- ensemble benchmark table: made by bench/report.py --ensemble --update -->"
ENSEMBLE_END = "<!-- end of the ensemble benchmark table -->"
ENSEMBLE_METHODS = {"plain": "plain", "members": "members", "eemd": "EEMD",
                    "ceemdan_members": "CEEMDAN's members", "ceemdan": "CEEMDAN"}
# Each method's plain loop of its own member decompositions.
ENSEMBLE_LOOPS = {"eemd": "members", "ceemdan": "ceemdan_members"}
# libeemd 1.5.0, the public C library of EEMD and CEEMDAN, built with OpenMP
# and timed once on this kind of machine (15 threads of an AMD EPYC of the
# Zen 4 kind) on the benchmark's member signals, E, strength and passes; it
# is not run here. Per (method, N, threads): seconds, peak MB (None: not
# measured).
LIBEEMD = {("eemd", 100000, 15): (1.8, 106.0), ("ceemdan", 100000, 1): (46.7, None)}
# The share of the members' plain loop's speed libeemd reached on 15
# threads in that measurement.
LIBEEMD_CEILING = "0.79 to 1.0"

SPLINE_NAMES = {"1": "clamped", "2": "not-a-knot", "3": "natural"}
BC_NAMES = {"0": "none", "1": "linear extrap.", "2": "mirror"}
SIGNAL_ORDER = {"white": 0, "two_tones": 1}


def parse_name(name):
    """'emd/n:1000/signal:white/spline:2/bc:1/workspace:1/min_time:0.200' -> ('emd', {...})."""
    parts = name.split("/")
    fields = {}
    for part in parts[1:]:
        if ":" in part:
            key, value = part.split(":", 1)
            fields[key] = value
    return parts[0], fields


def run_binary(binary, extra, pin=None):
    if not os.path.exists(binary):
        raise SystemExit(f"{binary} not found: build the velsift_bench target first "
                         "(cmake --build build --target velsift_bench) or pass --binary")
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "bench.json")
        cmd = [binary, f"--benchmark_out={out}", "--benchmark_out_format=json"] + extra
        if pin is not None:
            cmd = ["taskset", "-c", str(pin)] + cmd
        print("running: " + " ".join(cmd), file=sys.stderr)
        subprocess.run(cmd, check=True, stdout=sys.stderr)
        with open(out) as f:
            return f.read()


def cpu_model():
    try:
        out = subprocess.run(["lscpu"], capture_output=True, text=True, check=True).stdout
        for line in out.splitlines():
            if line.startswith("Model name:"):
                return line.split(":", 1)[1].strip()
    except (OSError, subprocess.CalledProcessError):
        pass
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown CPU"


def build_info(binary):
    """Compiler and build type from the CMakeCache.txt above the binary, if any."""
    d = os.path.dirname(os.path.abspath(binary))
    for _ in range(4):
        cache = os.path.join(d, "CMakeCache.txt")
        if os.path.exists(cache):
            values = {}
            with open(cache) as f:
                for line in f:
                    m = re.match(r"(CMAKE_CXX_COMPILER|CMAKE_BUILD_TYPE):[A-Z]+=(.*)", line)
                    if m:
                        values[m.group(1)] = m.group(2).strip()
            compiler = values.get("CMAKE_CXX_COMPILER", "")
            version = ""
            if compiler:
                try:
                    version = subprocess.run([compiler, "--version"], capture_output=True,
                                             text=True, check=True).stdout.splitlines()[0]
                except (OSError, subprocess.CalledProcessError, IndexError):
                    version = compiler
            return version, values.get("CMAKE_BUILD_TYPE", "")
        d = os.path.dirname(d)
    return "", ""


def fmt(x, digits=2):
    return f"{x:.{digits}f}"


# The figure each kind of benchmark is judged by; of several repetitions the
# one with the smallest is kept.
KEY_FIGURE = {"floor": "ns_per_sample_pass", "emd": "ns_per_sample_pass",
              "copy": "ns_per_sample", "overhead": "ns_per_call", "sift": "ns_per_sample_pass"}


def fastest_runs(benchmarks):
    """One run per benchmark name: the fastest of its repetitions, in first-seen order."""
    best, order = {}, []
    for b in benchmarks:
        if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
            continue
        name = b.get("run_name", b["name"])
        key = KEY_FIGURE.get(parse_name(name)[0])
        if name not in best:
            order.append(name)
            best[name] = b
        elif key and b.get(key, float("inf")) < best[name].get(key, float("inf")):
            best[name] = b
    return [best[name] for name in order]


def make_report(data, compiler="", build_type="", live=False, pin=None):
    floors, copies, rows, overheads = collect(data)
    lines = [machine_line(data, compiler, build_type, live, pin), ""]
    lines += case_table(rows, floors)
    lines += floor_table(floors, copies)
    lines += overhead_table(overheads)
    lines += sift_table(collect_sift(data))
    return "\n".join(lines) + "\n"


def collect_sift(data):
    """The fastest run of each of runSift's cases, as (n, fields, run)."""
    rows = []
    for b in fastest_runs(data.get("benchmarks", [])):
        kind, fields = parse_name(b.get("run_name", b["name"]))
        if kind == "sift":
            rows.append((int(fields.get("n", "0")), fields, b))
    return rows


SIFT_RULES = ["plain", "fixed", "fixed_meas", "cauchy", "snumber", "threshold"]
SIFT_RULE_TEXT = {"plain": "fixed, nothing else (runEmd's call)",
                  "fixed": "fixed, MaxNumExtrema 1, MaxEnergyRatio 20",
                  "fixed_meas": "the same, measured",
                  "cauchy": "Cauchy", "snumber": "S-number", "threshold": "threshold"}
SIFT_PASSES_TEXT = {"fixed": "", "forced": ", out of reach, at most 10 passes",
                    "defaults": ", defaults"}


def sift_table(sifts):
    """runSift per rule against runEmd into as many columns, timed in the same iterations."""
    if not sifts:
        return []
    lines = ["", "runSift's stop rules (`bench/bench_sift.cpp`: not-a-knot, mirror ends) against "
             "runEmd of 10 passes per IMF into as many columns, each figure per sample and pass, "
             "both timed in the same iterations:", "",
             "| N | signal | rule | passes | runSift ns/sample/pass | runEmd ns/sample/pass | ratio |",
             "| ---: | --- | --- | ---: | ---: | ---: | ---: |"]
    sifts.sort(key=lambda r: (r[0], SIGNAL_ORDER.get(r[1].get("signal"), 9),
                              r[1].get("passes") == "defaults",
                              SIFT_RULES.index(r[1].get("rule")) if r[1].get("rule") in SIFT_RULES
                              else 9))
    for n, fields, b in sifts:
        rule = SIFT_RULE_TEXT.get(fields.get("rule"), fields.get("rule", "?"))
        rule += SIFT_PASSES_TEXT.get(fields.get("passes"), "")
        lines.append(f"| {n} | {fields.get('signal', '?')} | {rule} | {int(b.get('passes', 0))} "
                     f"| {fmt(b['ns_per_sample_pass'])} | {fmt(b['emd_ns_per_sample_pass'])} "
                     f"| {fmt(b['ratio'])} |")
    return lines


def sift_sentence(sifts):
    """runSift's cost per pass over runEmd's at the largest N, over both signals."""
    if not sifts:
        return ""
    n = max(r[0] for r in sifts)
    parts = []
    for rule, passes, text in (("plain", "fixed", "the fixed rule alone"),
                               ("fixed", "fixed", "with MaxNumExtrema and MaxEnergyRatio"),
                               ("fixed_meas", "fixed", "measured too"),
                               ("cauchy", "forced", "Cauchy"),
                               ("snumber", "forced", "S-number"),
                               ("threshold", "forced", "threshold")):
        ratios = [b["ratio"] for m, f, b in sifts
                  if m == n and f.get("rule") == rule and f.get("passes") == passes]
        if ratios:
            low, high = fmt(min(ratios)), fmt(max(ratios))
            parts.append(f"{text} {low}" if low == high else f"{text} {low} to {high}")
    return (f"runSift per pass over runEmd per pass, N = {n:,}, both signals, each adaptive rule "
            f"kept out of reach for at most 10 passes per IMF: " + "; ".join(parts) + ".")


def collect(data):
    """The fastest run of each benchmark, sorted into floors, copies, rows and overheads."""
    floors, copies, rows, overheads = {}, {}, [], []
    for b in fastest_runs(data.get("benchmarks", [])):
        kind, fields = parse_name(b.get("run_name", b["name"]))
        n = int(fields.get("n", "0"))
        if kind == "floor":
            floors[n] = b["ns_per_sample_pass"]
        elif kind == "copy":
            copies[n] = b["ns_per_sample"]
        elif kind == "emd":
            rows.append((n, fields, b))
        elif kind == "overhead":
            overheads.append((n, fields, b))
    return floors, copies, rows, overheads


def caches_text(ctx):
    """'1 MiB L2 per core, 32 MiB L3 shared by 15' from the benchmark's context."""
    parts = []
    for c in ctx.get("caches", []):
        if c.get("level", 0) < 2:
            continue
        size = c.get("size", 0)
        size_text = f"{size // (1 << 20)} MiB" if size % (1 << 20) == 0 else f"{size // 1024} KiB"
        sharing = c.get("num_sharing", 1)
        where = "per core" if sharing <= 1 else f"shared by {sharing}"
        parts.append(f"{size_text} L{c.get('level')} {where}")
    return ", ".join(parts)


def machine_line(data, compiler="", build_type="", live=False, pin=None):
    ctx = data.get("context", {})
    machine = []
    if live:
        machine.append(cpu_model())
        machine.append(f"{os.cpu_count()} logical CPUs")
    else:
        machine.append(f"{ctx.get('num_cpus', '?')} CPUs at {ctx.get('mhz_per_cpu', '?')} MHz")
    if caches_text(ctx):
        machine.append(caches_text(ctx))
    machine.append(f"host {ctx.get('host_name', '?')}")
    if ctx.get("date"):
        machine.append(ctx["date"])
    if compiler:
        machine.append(compiler)
    if build_type:
        machine.append(f"velsift {build_type} build")
    if pin is not None:
        machine.append(f"pinned to CPU {pin}")
    repetitions = max((b.get("repetitions", 1) for b in data.get("benchmarks", [])), default=1)
    if repetitions > 1:
        machine.append(f"fastest of {repetitions} repetitions")
    return "Machine: " + "; ".join(machine) + "."


def case_table(rows, floors):
    lines = []
    lines.append("| N | signal | spline | bc | workspace | passes | ns/sample/pass | ratio to floor |")
    lines.append("| ---: | --- | --- | --- | --- | ---: | ---: | ---: |")
    rows.sort(key=lambda r: (r[0], SIGNAL_ORDER.get(r[1].get("signal"), 9),
                             r[1].get("spline"), r[1].get("bc"), -int(r[1].get("workspace", 0))))
    last_n = None
    for n, fields, b in rows:
        if n != last_n and n in floors:
            lines.append(f"| {n} | floor (stream) | – | – | – | 10 | {fmt(floors[n])} | 1.00 |")
        last_n = n
        ns = b["ns_per_sample_pass"]
        floor = floors.get(n)
        ratio = fmt(ns / floor) if floor else "–"
        spline = fields.get("spline", "?")
        bc = fields.get("bc", "?")
        ws = "supplied" if fields.get("workspace") == "1" else "own"
        lines.append(f"| {n} | {fields.get('signal', '?')} | {spline} {SPLINE_NAMES.get(spline, '')} "
                     f"| {bc} {BC_NAMES.get(bc, '')} | {ws} | {int(b.get('passes', 0))} "
                     f"| {fmt(ns)} | {ratio} |")
    return lines


def floor_table(floors, copies):
    lines = []
    lines.append("")
    lines.append("| N | floor ns/sample/pass | signal restore (memcpy) ns/sample |")
    lines.append("| ---: | ---: | ---: |")
    for n in sorted(set(floors) | set(copies)):
        f = fmt(floors[n]) if n in floors else "–"
        c = fmt(copies[n], 3) if n in copies else "–"
        lines.append(f"| {n} | {f} | {c} |")
    return lines


def overhead_table(overheads):
    lines = []
    if overheads:
        lines.append("")
        lines.append("Time outside the sifting passes (natural splines, no end knots; a call "
                     "with no pass and the same columns, against the real call):")
        lines.append("")
        lines.append("| N | signal | workspace | columns | µs per call | µs outside the passes "
                     "| share outside |")
        lines.append("| ---: | --- | --- | ---: | ---: | ---: | ---: |")
        overheads.sort(key=lambda r: (r[0], SIGNAL_ORDER.get(r[1].get("signal"), 9),
                                      -int(r[1].get("workspace", 0))))
        for n, fields, b in overheads:
            ws = "supplied" if fields.get("workspace") == "1" else "own"
            lines.append(f"| {n} | {fields.get('signal', '?')} | {ws} | {int(b.get('columns', 0))} "
                         f"| {fmt(b['ns_per_call'] / 1000.0)} "
                         f"| {fmt(b['ns_outside_passes'] / 1000.0)} "
                         f"| {fmt(b['outside_share_percent'], 1)} % |")
    return lines


def n_text(n):
    """1000 -> '1e3'; other lengths as they are."""
    exponent = len(str(n)) - 1
    return f"1e{exponent}" if n == 10 ** exponent and n >= 1000 else str(n)


def summary_table(rows, floors):
    """The docs page's table: per N the floor and the slowest row of natural
    splines with end condition 0 and of every other kind (over both signals
    and both workspaces), each with its ratio to the floor."""
    lines = ["| N | floor | natural, bc 0 | ratio to floor | worst other kind | ratio to floor |",
             "| ---: | ---: | ---: | ---: | ---: | ---: |"]
    for n in sorted({r[0] for r in rows}):
        natural = [b["ns_per_sample_pass"] for m, f, b in rows
                   if m == n and f.get("spline") == "3" and f.get("bc") == "0"]
        other = [b["ns_per_sample_pass"] for m, f, b in rows
                 if m == n and not (f.get("spline") == "3" and f.get("bc") == "0")]
        floor = floors.get(n)
        cells = [n_text(n), fmt(floor) if floor else "–"]
        for group in (natural, other):
            worst = max(group) if group else None
            cells.append(fmt(worst) if worst is not None else "–")
            cells.append(fmt(worst / floor) if worst is not None and floor else "–")
        lines.append("| " + " | ".join(cells) + " |")
    return lines


def overhead_sentence(overheads):
    """How much of a call at the smallest N lies outside the sifting passes."""
    if not overheads:
        return ""
    n = min(o[0] for o in overheads)
    shares = [o[2]["outside_share_percent"] for o in overheads if o[0] == n]
    low, high = fmt(min(shares), 1), fmt(max(shares), 1)
    share = f"{low} %" if low == high else f"{low} % to {high} %"
    return (f"A call with N = {n:,} spends {share} of its time outside the sifting "
            f"passes, with or without a supplied workspace.")


def command_text(argv):
    return "python3 bench/report.py " + " ".join(argv) if argv else "python3 bench/report.py"


def duration_text(seconds):
    return f"{seconds / 60:.0f} minutes" if seconds >= 90 else f"{seconds:.0f} s"


def docs_block(data, compiler, build_type, live, pin, command, seconds):
    floors, _, rows, overheads = collect(data)
    lines = summary_table(rows, floors)
    lines.append("")
    lines.append(machine_line(data, compiler, build_type, live, pin))
    sentence = overhead_sentence(overheads)
    if sentence:
        lines.append(sentence)
    sentence = sift_sentence(collect_sift(data))
    if sentence:
        lines.append(sentence)
    made = f"Made by `{command}`"
    if seconds is not None:
        made += f" ({duration_text(seconds)})"
    lines.append(made + ", which also writes every case into `bench/RESULTS.md`.")
    return "\n".join(lines) + "\n"


def results_page(data, compiler, build_type, live, pin, command, seconds):
    floors, _, rows, overheads = collect(data)
    took = f" It took {duration_text(seconds)}." if seconds is not None else ""
    lines = ["# Benchmark results", "",
             "Whole decompositions of the current code as `bench/bench_emd.cpp` runs them:",
             "seeded white noise and a two-tone signal, 10 sifting passes per IMF, the",
             "automatic IMF count, every spline kind and end condition, with a supplied",
             "workspace and with runEmd's own. Figures are nanoseconds per sample per",
             "sifting pass; the floor is a loop that only streams through the same arrays",
             "(read `work`, write `upper` and `lower`, update `work`) in the same run. With",
             "repetitions, each figure is the fastest of them, run in random order: on a",
             "shared machine the other tenants only ever add time. The last table times",
             "runSift under each stop rule beside runEmd.", "",
             "Made by this command, from the source folder, with a Release build of the",
             "`velsift_bench` target; it rewrites this file and the table in docs/benchmarks.md." + took,
             "", "```sh", command, "```", "",
             "## Summary", "",
             "The slowest row of each group, over both signals and both workspaces:", ""]
    lines += summary_table(rows, floors)
    lines += ["", machine_line(data, compiler, build_type, live, pin)]
    sentence = overhead_sentence(overheads)
    if sentence:
        lines += ["", sentence]
    sentence = sift_sentence(collect_sift(data))
    if sentence:
        lines += ["", sentence]
    lines += ["", "## Every case", ""]
    # The report without its machine line, which the summary has.
    lines.append(make_report(data, compiler, build_type, live, pin).split("\n", 2)[2].rstrip("\n"))
    return "\n".join(lines) + "\n"


def replace_block(text, block, first=TABLE_BEGIN, last=TABLE_END):
    """text with the lines between the markers first and last replaced by block."""
    begin = text.find(first)
    end = text.find(last)
    if begin < 0 or end < 0 or end < begin or text.count(first) != 1 \
            or text.count(last) != 1:
        raise ValueError(f"the page needs the lines {first} and {last}, "
                         "once each and in that order")
    start = begin + len(first)
    return text[:start] + "\n" + block + text[end:]


def median(values):
    v = sorted(values)
    mid = len(v) // 2
    return v[mid] if len(v) % 2 else (v[mid - 1] + v[mid]) / 2


def ensemble_rows(data):
    """Per (method, n, threads): the median of each counter over the repetitions."""
    runs, order = {}, []
    for b in data.get("benchmarks", []):
        if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
            continue
        method, fields = parse_name(b.get("run_name", b["name"]))
        if method not in ENSEMBLE_METHODS:
            continue
        key = (method, int(fields.get("n", "0")), fields.get("threads", "1"))
        if key not in runs:
            order.append(key)
            runs[key] = []
        runs[key].append(b)
    rows = {}
    for key in order:
        group = runs[key]
        names = set().union(*(b.keys() for b in group))
        rows[key] = {name: median([b[name] for b in group if isinstance(b.get(name), (int, float))])
                     for name in ("seconds", "ns_per_member_pass", "threads", "peak_MiB", "bytes_MiB")
                     if name in names}
        rows[key]["repetitions"] = len(group)
    # Ratios and efficiencies of the medians.
    for (method, n, threads), row in rows.items():
        one = rows.get((method, n, "1"))
        plain = rows.get(("plain", n, "1"))
        loop = rows.get((ENSEMBLE_LOOPS.get(method, ""), n, threads))
        if threads == "1":
            if method != "plain" and plain:
                row["vs_plain"] = row["ns_per_member_pass"] / plain["ns_per_member_pass"]
            if loop:
                row["vs_members"] = row["ns_per_member_pass"] / loop["ns_per_member_pass"]
        elif one:
            row["efficiency"] = one["seconds"] / (row["threads"] * row["seconds"])
            if loop:
                row["vs_members"] = row["seconds"] / loop["seconds"]
    return [(key, rows[key]) for key in sorted(rows, key=lambda k: (
        k[1], list(ENSEMBLE_METHODS).index(k[0]), k[2] != "1"))]


def ensemble_table(data):
    """One thread and all cores."""
    lines = ["| method | N | threads | seconds | ns/pass | vs plain | vs members | efficiency "
             "| peak MiB |",
             "| :--- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |"]
    for (method, n, threads), row in ensemble_rows(data):
        if threads not in ("1", "all"):
            continue
        seconds = row["seconds"]
        cells = [ENSEMBLE_METHODS[method], n_text(n), str(int(row.get("threads", 1))),
                 f"{seconds:.3g}" if seconds >= 0.01 else f"{seconds:.2g}",
                 fmt(row.get("ns_per_member_pass", 0.0)),
                 fmt(row["vs_plain"]) if "vs_plain" in row else "",
                 fmt(row["vs_members"]) if "vs_members" in row else "",
                 fmt(row["efficiency"]) if "efficiency" in row else "",
                 f"{row['peak_MiB']:.3g}" if "peak_MiB" in row else ""]
        lines.append("| " + " | ".join(cells) + " |")
    return lines


def scaling_table(data):
    """The efficiency of every method at each thread count measured."""
    rows = ensemble_rows(data)
    counts = sorted({int(r["threads"]) for (_, _, t), r in rows if t != "1"})
    if not counts:
        return []
    lines = ["| method | N | " + " | ".join(f"{t} threads" for t in counts) + " |",
             "| :--- | ---: |" + " ---: |" * len(counts)]
    for method, n in dict.fromkeys((m, n) for (m, n, t), _ in rows if m != "plain"):
        cells = [ENSEMBLE_METHODS[method], n_text(n)]
        for t in counts:
            found = [r for (m, k, _), r in rows if m == method and k == n
                     and int(r["threads"]) == t and "efficiency" in r]
            cells.append(fmt(found[0]["efficiency"]) if found else "–")
        lines.append("| " + " | ".join(cells) + " |")
    return lines


def thread_counts(rows):
    return sorted({int(r["threads"]) for _, r in rows})


def by_threads_table(rows, methods, cell):
    """A row per method and N, a column per thread count: cell(row) or "–"."""
    counts = thread_counts(rows)
    lines = ["| method | N | " + " | ".join(f"{t} thread{'s' if t > 1 else ''}" for t in counts) + " |",
             "| :--- | ---: |" + " ---: |" * len(counts)]
    for method, n in dict.fromkeys((m, n) for (m, n, _), _ in rows if m in methods):
        cells = [ENSEMBLE_METHODS[method], n_text(n)]
        for t in counts:
            found = [r for (m, k, _), r in rows if m == method and k == n and int(r["threads"]) == t]
            text = cell(found[0]) if found else None
            cells.append(text if text else "–")
        lines.append("| " + " | ".join(cells) + " |")
    return lines


def members_table(data):
    """Each method's time over its members' plain loop at each thread count."""
    rows = ensemble_rows(data)
    return by_threads_table(rows, ENSEMBLE_LOOPS,
                            lambda r: fmt(r["vs_members"]) if "vs_members" in r else None)


def peak_table(data):
    """The measured peak at each thread count, and the library's own figure."""
    def cell(r):
        if "peak_MiB" not in r:
            return None
        text = f"{r['peak_MiB']:.3g}"
        return text + (f" ({r['bytes_MiB']:.3g})" if "bytes_MiB" in r else "")
    return by_threads_table(ensemble_rows(data), ENSEMBLE_LOOPS, cell)


def libeemd_table(data):
    """This run beside libeemd's figures, where this run has the same case."""
    rows = dict(ensemble_rows(data))
    lines = []
    for (method, n, threads), (seconds, megabytes) in LIBEEMD.items():
        found = [r for (m, k, _), r in rows.items() if m == method and k == n
                 and int(r["threads"]) == threads]
        if not found:
            continue
        r = found[0]
        peak = f"{r['peak_MiB']:.3g}" if "peak_MiB" in r else "–"
        theirs = f"{megabytes:.0f} MB ({megabytes * 1e6 / 1048576:.0f} MiB)" if megabytes else "–"
        lines.append(f"| {ENSEMBLE_METHODS[method]} | {n_text(n)} | {threads} | {r['seconds']:.3g} "
                     f"| {seconds:.3g} | {fmt(seconds / r['seconds'], 1)} | {peak} | {theirs} |")
    if not lines:
        return []
    return ["| method | N | threads | velsift s | libeemd s | libeemd / velsift | velsift peak MiB "
            "| libeemd peak |",
            "| :--- | ---: | ---: | ---: | ---: | ---: | ---: | ---: |"] + lines


def ensemble_machine_line(data, compiler, build_type, live, pin):
    line = machine_line(data, compiler, build_type, live, pin)
    repetitions = max((r["repetitions"] for _, r in ensemble_rows(data)), default=1)
    line = line.replace(f"; fastest of {repetitions} repetitions", "")
    if repetitions > 1:
        line = line[:-1] + f"; medians of {repetitions} repetitions."
    load = load_text() if live else ""
    return line[:-1] + (f"; {load}." if load else ".")


def ensemble_section(block):
    return ("## Ensembles\n\n"
            "EEMD and CEEMDAN as `bench/bench_ensemble.cpp` runs them (E = 100, the\n"
            "two-tone signal, 10 passes, the automatic K), from their own run of\n"
            "`bench/report.py --ensemble`, which rewrites this section and the ensemble\n"
            "table of docs/benchmarks.md.\n\n" + ENSEMBLE_BEGIN + "\n" + block + ENSEMBLE_END + "\n")


def load_text():
    """The machine's load average over the last 5 minutes, after the run."""
    try:
        return f"load average {os.getloadavg()[1]:.1f} over the 5 minutes before the end"
    except (OSError, AttributeError):
        return ""


def ensemble_block(data, compiler, build_type, live, pin, command, seconds):
    lines = ensemble_table(data)
    scaling = scaling_table(data)
    if scaling:
        lines += ["", "Efficiency t1 / (T x tT) at each thread count T (members: the plain loop):",
                  ""] + scaling
    against = members_table(data)
    if len(against) > 2:
        lines += ["", "Each method's time over the plain loop of its own members at the same "
                  "thread count (one thread: per pass):", ""] + against
    peaks = peak_table(data)
    if len(peaks) > 2:
        lines += ["", "Peak MiB one call adds, measured (and `eemdBytes` / `ceemdanBytes`):",
                  ""] + peaks
    beside = libeemd_table(data)
    if beside:
        lines += ["", "Beside libeemd 1.5.0 (OpenMP, measured once on this kind of machine, not "
                  f"run here; on 15 threads it reached {LIBEEMD_CEILING} of the members' plain "
                  "loop's speed):", ""] + beside
    lines += ["", ensemble_machine_line(data, compiler, build_type, live, pin)]
    made = f"Made by `{command}`"
    if seconds is not None:
        made += f" ({duration_text(seconds)})"
    lines.append(made + ".")
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--binary", help="velsift_bench to run (default: build/bench/velsift_bench)")
    ap.add_argument("--json", help="read this JSON instead of running the binary")
    ap.add_argument("--save-json", help="write the raw JSON of the run here")
    ap.add_argument("--pin", type=int, help="run the binary under taskset -c PIN")
    ap.add_argument("--repetitions", type=int, default=1,
                    help="run each benchmark this many times and keep the fastest")
    ap.add_argument("--ensemble", action="store_true",
                    help="the ensembles' benchmark (default binary build/bench/"
                         "velsift_bench_ensemble) and the ensemble table of docs/benchmarks.md")
    ap.add_argument("--update", action="store_true",
                    help="write bench/RESULTS.md and the benchmark table of docs/benchmarks.md instead of "
                         "printing the report")
    ap.add_argument("--docs-page", default=DEFAULT_DOCS_PAGE, help=argparse.SUPPRESS)
    ap.add_argument("--results", default=DEFAULT_RESULTS, help=argparse.SUPPRESS)
    ap.add_argument("extra", nargs="*", help="arguments for the benchmark binary (after --)")
    argv = sys.argv[1:]
    args = ap.parse_args(argv)
    markers = (ENSEMBLE_BEGIN, ENSEMBLE_END) if args.ensemble else (TABLE_BEGIN, TABLE_END)
    if args.update:
        # Checked before a run of several minutes, not after it.
        with open(args.docs_page) as f:
            replace_block(f.read(), "", *markers)
    seconds = None

    if args.json:
        with open(args.json) as f:
            text = f.read()
        live = False
    else:
        args.binary = args.binary or (DEFAULT_ENSEMBLE_BINARY if args.ensemble else DEFAULT_BINARY)
        extra = list(args.extra)
        if args.repetitions > 1:
            # Interleaved in random order, so that a slow spell of the machine
            # does not fall on every repetition of the same benchmark.
            extra += [f"--benchmark_repetitions={args.repetitions}",
                      "--benchmark_enable_random_interleaving=true"]
        started = time.monotonic()
        text = run_binary(args.binary, extra, args.pin)
        seconds = time.monotonic() - started
        live = True
    if args.save_json:
        with open(args.save_json, "w") as f:
            f.write(text)
    data = json.loads(text)
    # With --json alone the build that made it is unknown; name it only when
    # the binary was run or given.
    compiler, build_type = build_info(args.binary) if args.binary else ("", "")
    pin = args.pin if live else None
    if args.ensemble and not args.update:
        sys.stdout.write(ensemble_block(data, compiler, build_type, live, pin,
                                        command_text(sys.argv[1:]), seconds))
        return
    if not args.update:
        sys.stdout.write(make_report(data, compiler, build_type, live, pin))
        return
    # The command as the pages show it: this one, without the options that
    # only write elsewhere (the raw JSON, the tests' pages).
    shown, skip = [], False
    for arg in argv:
        if skip:
            skip = False
        elif arg in ("--docs-page", "--results", "--save-json"):
            skip = True
        elif not arg.startswith(("--docs-page=", "--results=", "--save-json=")):
            shown.append(arg)
    command = command_text(shown)
    with open(args.docs_page) as f:
        docs = f.read()
    if args.ensemble:
        block = ensemble_block(data, compiler, build_type, live, pin, command, seconds)
        docs = replace_block(docs, block, *markers)
        page = ""
        if os.path.exists(args.results):
            with open(args.results) as f:
                page = f.read()
        if ENSEMBLE_BEGIN in page:
            page = replace_block(page, block, *markers)
        else:
            page = page.rstrip("\n") + "\n\n" + ensemble_section(block)
        with open(args.results, "w") as f:
            f.write(page)
        with open(args.docs_page, "w") as f:
            f.write(docs)
        print(f"wrote the ensemble tables of {args.results} and {args.docs_page}", file=sys.stderr)
        return
    docs = replace_block(docs, docs_block(data, compiler, build_type, live, pin, command,
                                          seconds))
    page = results_page(data, compiler, build_type, live, pin, command, seconds)
    # The ensembles' section, made by its own run, stays.
    if os.path.exists(args.results):
        with open(args.results) as f:
            old = f.read()
        begin = old.find("## Ensembles")
        if begin >= 0 and ENSEMBLE_END in old:
            page = page.rstrip("\n") + "\n\n" + old[begin:]
    with open(args.results, "w") as f:
        f.write(page)
    with open(args.docs_page, "w") as f:
        f.write(docs)
    print(f"wrote {args.results} and the benchmark table of {args.docs_page}", file=sys.stderr)


if __name__ == "__main__":
    main()
