#!/usr/bin/env python3
"""Checks bench/report.py on small saved runs: with repetitions, each row and
the floor show the fastest repetition, aggregate entries are not rows, and
the machine line says how many repetitions there were; --update rewrites the
docs page's lines between the benchmark markers alone, with the slowest row of
each group, and writes the results page, and it changes nothing when the
page lacks the markers. With --ensemble each row is the median of its
repetitions, the efficiency and ratios are those of the medians, and --update
rewrites the lines between the ensemble markers alone. docs/benchmarks.md,
the page --update writes by default, holds both pairs of markers."""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, os.pardir, os.pardir))
REPORT = os.path.join(ROOT, "bench", "report.py")

FLOOR = "floor/n:10000/min_time:0.200"
EMD = "emd/n:10000/signal:white/spline:3/bc:0/workspace:1/min_time:0.200"


def run(name, value, repetitions, kind="iteration", suffix=""):
    return {"name": name + suffix, "run_name": name, "run_type": kind,
            "repetitions": repetitions, "ns_per_sample_pass": value, "passes": 110}


def check_repetitions(failures):
    benchmarks = [run(FLOOR, 1.2, 3), run(FLOOR, 0.6, 3), run(FLOOR, 0.9, 3),
                  run(FLOOR, 0.9, 3, "aggregate", "_mean"),
                  run(EMD, 3.3, 3), run(EMD, 2.4, 3), run(EMD, 5.0, 3),
                  run(EMD, 0.1, 3, "aggregate", "_stddev")]
    data = {"context": {"num_cpus": 2, "mhz_per_cpu": 2800, "host_name": "h"},
            "benchmarks": benchmarks}
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "run.json")
        with open(path, "w") as f:
            json.dump(data, f)
        out = subprocess.run([sys.executable, REPORT, "--json", path], capture_output=True,
                             text=True, check=True).stdout
    rows = [line for line in out.splitlines() if line.startswith("| 10000 |")]
    if rows != ["| 10000 | floor (stream) | – | – | – | 10 | 0.60 | 1.00 |",
                "| 10000 | white | 3 natural | 0 none | supplied | 110 | 2.40 | 4.00 |",
                "| 10000 | 0.60 | – |"]:
        failures.append("rows: " + repr(rows))
    if "fastest of 3 repetitions" not in out:
        failures.append("machine line: " + out.splitlines()[0])


def emd(n, signal, spline, bc, workspace, value):
    name = (f"emd/n:{n}/signal:{signal}/spline:{spline}/bc:{bc}/workspace:{workspace}"
            "/min_time:0.200")
    return run(name, value, 1)


def overhead(n, signal, workspace, share):
    name = f"overhead/n:{n}/signal:{signal}/workspace:{workspace}/min_time:0.200"
    return {"name": name, "run_name": name, "run_type": "iteration", "repetitions": 1,
            "ns_per_call": 100000.0, "ns_outside_passes": 1000.0 * share,
            "outside_share_percent": share, "columns": 9}


def check_update(failures):
    benchmarks = [run("floor/n:1000/min_time:0.200", 0.5, 1),
                  emd(1000, "white", 3, 0, 1, 2.0), emd(1000, "two_tones", 3, 0, 0, 2.5),
                  emd(1000, "white", 1, 2, 1, 3.0), emd(1000, "two_tones", 2, 1, 0, 1.0),
                  overhead(1000, "white", 1, 1.25), overhead(1000, "two_tones", 0, 2.5)]
    data = {"context": {"num_cpus": 2, "mhz_per_cpu": 2800, "host_name": "h"},
            "benchmarks": benchmarks}
    begin = "<!-- benchmark table: made by bench/report.py --update -->"
    end = "<!-- end of the benchmark table -->"
    summary_row = "| 1e3 | 0.50 | 2.50 | 5.00 | 3.00 | 6.00 |"
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "run.json")
        docs = os.path.join(tmp, "benchmarks.md")
        results = os.path.join(tmp, "RESULTS.md")
        with open(path, "w") as f:
            json.dump(data, f)
        before = "# Title\n\nText before.\n\n" + begin + "\n| old | table |\n" + end + "\n\nAfter.\n"
        with open(docs, "w") as f:
            f.write(before)
        ensembles = ("## Ensembles\n\n<!-- ensemble benchmark table: made by bench/report.py "
                     "--ensemble --update -->\n| EEMD |\n<!-- end of the ensemble benchmark table -->\n")
        with open(results, "w") as f:
            f.write("# Old page\n\n" + ensembles)
        subprocess.run([sys.executable, REPORT, "--json", path, "--update", "--docs-page", docs,
                        "--results", results], capture_output=True, text=True, check=True)
        with open(docs) as f:
            text = f.read()
        with open(results) as f:
            page = f.read()
        if not text.startswith("# Title\n\nText before.\n\n" + begin + "\n") \
                or not text.endswith("\n" + end + "\n\nAfter.\n"):
            failures.append("docs page outside the markers changed:\n" + text)
        if "| old | table |" in text:
            failures.append("docs page: the old table is still there")
        if summary_row not in text.splitlines():
            failures.append("docs page: no summary row " + summary_row + " in:\n" + text)
        if "1.2 % to 2.5 % of its time outside" not in text:
            failures.append("docs page: no share outside the passes in:\n" + text)
        if f"`python3 bench/report.py --json {path} --update`" not in text or "--docs-page" in text:
            failures.append("docs page: the command is not the one run:\n" + text)
        if summary_row not in page.splitlines() or "## Every case" not in page:
            failures.append("results page: no summary or no cases:\n" + page)
        if "| 1000 | white | 1 clamped | 2 mirror | supplied | 110 | 3.00 | 6.00 |" not in page:
            failures.append("results page: no row of every case:\n" + page)
        if not page.endswith("\n\n" + ensembles) or "# Old page" in page:
            failures.append("results page: the ensembles' section not kept at its end:\n" + page)

        # A page without the markers: refused before anything is written.
        os.remove(results)
        with open(docs, "w") as f:
            f.write("# Title\n\nNo markers.\n")
        refused = subprocess.run([sys.executable, REPORT, "--json", path, "--update", "--docs-page",
                                  docs, "--results", results], capture_output=True, text=True)
        with open(docs) as f:
            text = f.read()
        if refused.returncode == 0 or text != "# Title\n\nNo markers.\n" or os.path.exists(results):
            failures.append("a page without the markers was not refused untouched")


def ensemble_run(method, n, threads, seconds, ns, peak=None, predicted=None):
    name = f"{method}/n:{n}/threads:{threads}/iterations:1/manual_time"
    b = {"name": name, "run_name": name, "run_type": "iteration", "repetitions": 3,
         "seconds": seconds, "ns_per_member_pass": ns,
         "threads": 15 if threads == "all" else int(threads)}
    if peak is not None:
        b["peak_MiB"] = peak
    if predicted is not None:
        b["bytes_MiB"] = predicted
    return b


def check_ensemble(failures):
    # Three repetitions each; the medians are the middle values, in any order.
    benchmarks = [ensemble_run("plain", 10000, "1", 0.002, x) for x in (1.0, 3.0, 2.0)]
    benchmarks += [ensemble_run("members", 10000, "1", 0.2, x) for x in (2.5, 2.4, 9.0)]
    benchmarks += [ensemble_run("members", 10000, "all", s, 0.2) for s in (0.03, 0.02, 0.01)]
    benchmarks += [ensemble_run("eemd", 10000, "1", s, x, 4.0)
                   for s, x in ((0.3, 2.75), (0.5, 2.6), (0.1, 3.0))]
    benchmarks += [ensemble_run("eemd", 10000, "all", s, 0.3, 20.0) for s in (0.04, 0.05, 0.06)]
    benchmarks.append(dict(ensemble_run("eemd", 10000, "all", 0.01, 0.3), run_type="aggregate"))
    # CEEMDAN against its own members' loop, at one, two and all threads.
    benchmarks += [ensemble_run("ceemdan_members", 10000, t, s, x)
                   for t, s, x in (("1", 0.4, 2.0), ("2", 0.25, 1.25), ("all", 0.04, 0.2))]
    benchmarks += [ensemble_run("ceemdan", 10000, t, s, x, p, b)
                   for t, s, x, p, b in (("1", 0.5, 2.5, 5.0, 6.0), ("2", 0.25, 1.25, 5.5, 6.5),
                                         ("all", 0.08, 0.4, 7.0, 8.0))]
    # The case libeemd's EEMD was measured in.
    benchmarks.append(ensemble_run("eemd", 100000, "all", 0.2, 0.1, 30.0, 40.0))
    data = {"context": {"num_cpus": 15, "mhz_per_cpu": 2800, "host_name": "h"},
            "benchmarks": benchmarks}
    begin = "<!-- ensemble benchmark table: made by bench/report.py --ensemble --update -->"
    end = "<!-- end of the ensemble benchmark table -->"
    core = "<!-- benchmark table: made by bench/report.py --update -->\n| core |\n" \
           "<!-- end of the benchmark table -->\n"
    expected = ["| plain | 1e4 | 1 | 0.002 | 2.00 |  |  |  |  |",
                "| members | 1e4 | 1 | 0.2 | 2.50 | 1.25 |  |  |  |",
                # 0.2 / (15 x 0.02)
                "| members | 1e4 | 15 | 0.02 | 0.20 |  |  | 0.67 |  |",
                # 2.75 / 2.0 and 2.75 / 2.5
                "| EEMD | 1e4 | 1 | 0.3 | 2.75 | 1.38 | 1.10 |  | 4 |",
                # 0.3 / (15 x 0.05), and 0.05 / 0.02 against the plain loop
                "| EEMD | 1e4 | 15 | 0.05 | 0.30 |  | 2.50 | 0.40 | 20 |",
                # 2.0 / 2.0 and 2.5 / 2.0
                "| CEEMDAN's members | 1e4 | 1 | 0.4 | 2.00 | 1.00 |  |  |  |",
                "| CEEMDAN's members | 1e4 | 15 | 0.04 | 0.20 |  |  | 0.67 |  |",
                "| CEEMDAN | 1e4 | 1 | 0.5 | 2.50 | 1.25 | 1.25 |  | 5 |",
                # 0.5 / (15 x 0.08), and 0.08 / 0.04 against its members' loop
                "| CEEMDAN | 1e4 | 15 | 0.08 | 0.40 |  | 2.00 | 0.42 | 7 |",
                # the efficiencies at 2 and 15 threads, none measured at 2 for EEMD
                "| members | 1e4 | – | 0.67 |",
                "| EEMD | 1e4 | – | 0.40 |",
                "| CEEMDAN's members | 1e4 | 0.80 | 0.67 |",
                "| CEEMDAN | 1e4 | 1.00 | 0.42 |",
                # over the members' loop at 1, 2 and 15 threads: 0.25 / 0.25
                "| EEMD | 1e4 | 1.10 | – | 2.50 |",
                "| CEEMDAN | 1e4 | 1.25 | 1.00 | 2.00 |",
                # the peaks, and the library's figure where given
                "| EEMD | 1e4 | 4 | – | 20 |",
                "| CEEMDAN | 1e4 | 5 (6) | 5.5 (6.5) | 7 (8) |"]
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "run.json")
        docs = os.path.join(tmp, "benchmarks.md")
        results = os.path.join(tmp, "RESULTS.md")
        with open(path, "w") as f:
            json.dump(data, f)
        with open(results, "w") as f:
            f.write("# Benchmark results\n\nThe core's.\n")
        before = core + "Text.\n" + begin + "\n| old |\n" + end + "\nAfter.\n"
        with open(docs, "w") as f:
            f.write(before)
        for _ in range(2):  # the second run replaces the section the first added
            subprocess.run([sys.executable, REPORT, "--ensemble", "--json", path, "--update",
                            "--docs-page", docs, "--results", results],
                           capture_output=True, text=True, check=True)
        with open(docs) as f:
            text = f.read()
        with open(results) as f:
            page = f.read()
    if not page.startswith("# Benchmark results\n\nThe core's.\n\n## Ensembles\n") \
            or page.count("| EEMD | 1e4 | 15 |") != 1:
        failures.append("results page: the ensemble section not added once:\n" + page)
    rows = [line for line in text.splitlines() if line.startswith("| ") and "1e4" in line]
    if rows != expected:
        failures.append("ensemble rows:\n" + "\n".join(rows))
    if not text.startswith(core + "Text.\n" + begin + "\n") or not text.endswith(end + "\nAfter.\n") \
            or "| old |" in text:
        failures.append("ensemble update outside its markers, or the old table kept:\n" + text)
    # libeemd's EEMD at 1e5 on 15 threads: 1.8 s and 106 MB against 0.2 s
    # and 30 MiB; its CEEMDAN case (1e5, one thread) is not in this run.
    beside = [line for line in text.splitlines() if line.startswith("| ") and "1e5" in line]
    if beside[-1:] != ["| EEMD | 1e5 | 15 | 0.2 | 1.8 | 9.0 | 30 | 106 MB (101 MiB) |"] \
            or "| CEEMDAN | 1e5 | 1 |" in text:
        failures.append("libeemd rows:\n" + "\n".join(beside))
    if "medians of 3 repetitions" not in text:
        failures.append("ensemble machine line: " + text)


def check_pages(failures):
    markers = ["<!-- benchmark table: made by bench/report.py --update -->",
               "<!-- end of the benchmark table -->",
               "<!-- ensemble benchmark table: made by bench/report.py --ensemble --update -->",
               "<!-- end of the ensemble benchmark table -->"]
    with open(os.path.join(ROOT, "docs", "benchmarks.md")) as f:
        lines = f.read().splitlines()
    if [lines.count(m) for m in markers] != [1, 1, 1, 1] \
            or lines.index(markers[0]) > lines.index(markers[1]) \
            or lines.index(markers[2]) > lines.index(markers[3]):
        failures.append("docs/benchmarks.md: not each marker once and in order")
    with open(os.path.join(ROOT, "README.md")) as f:
        readme = f.read()
    if any(m in readme for m in markers):
        failures.append("README.md still holds a benchmark marker")


def main():
    failures = []
    check_pages(failures)
    check_repetitions(failures)
    check_update(failures)
    check_ensemble(failures)
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
