#!/usr/bin/env python3
"""Checks bench/report.py on a small saved run with repetitions: each row and
the floor show the fastest repetition, aggregate entries are not rows, and
the machine line says how many repetitions there were."""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPORT = os.path.normpath(os.path.join(HERE, os.pardir, os.pardir, "bench", "report.py"))

FLOOR = "floor/n:10000/min_time:0.200"
EMD = "emd/n:10000/signal:white/spline:3/bc:0/workspace:1/min_time:0.200"


def run(name, value, repetitions, kind="iteration", suffix=""):
    return {"name": name + suffix, "run_name": name, "run_type": kind,
            "repetitions": repetitions, "ns_per_sample_pass": value, "passes": 110}


def main():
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
    failures = []
    if rows != ["| 10000 | floor (stream) | – | – | – | 10 | 0.60 | 1.00 |",
                "| 10000 | white | 3 natural | 0 none | supplied | 110 | 2.40 | 4.00 |",
                "| 10000 | 0.60 | – |"]:
        failures.append("rows: " + repr(rows))
    if "fastest of 3 repetitions" not in out:
        failures.append("machine line: " + out.splitlines()[0])
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
