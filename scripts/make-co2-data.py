#!/usr/bin/env python3
"""Re-makes data/co2_weekly.csv from the weekly Mauna Loa CO2 record.

The record (C. D. Keeling and T. P. Whorf, public domain) comes with Debian's
python3-statsmodels as statsmodels/datasets/co2/co2.csv: a header line
"date,co2", then one line per week (Saturday dates, YYYYMMDD), with the CO2
field left empty for the weeks that have no measurement.

Every week becomes one line of data/co2_weekly.csv, oldest first, no header.
Measured weeks keep the source text as it is (one decimal). An empty week is
filled by linear interpolation in week index between the nearest measured
weeks before and after it, rounded to 3 decimals (trailing zeros dropped).

Usage: scripts/make-co2-data.py [SOURCE_CSV] [OUTPUT]
Prints the filled weeks to standard error.
"""
import csv
import datetime
import os
import sys

DEFAULT_SOURCE = "/usr/lib/python3/dist-packages/statsmodels/datasets/co2/co2.csv"
HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUTPUT = os.path.join(HERE, os.pardir, "data", "co2_weekly.csv")


def read_weeks(path):
    with open(path, newline="") as f:
        rows = list(csv.DictReader(f))
    dates = [datetime.datetime.strptime(r["date"], "%Y%m%d").date() for r in rows]
    for a, b in zip(dates, dates[1:]):
        if (b - a).days != 7:
            raise SystemExit(f"weeks are not consecutive between {a} and {b}")
    texts = [r["co2"].strip() for r in rows]
    return dates, texts


def format_filled(value):
    text = "%.3f" % value
    return text.rstrip("0").rstrip(".")


def fill(texts):
    known = [i for i, t in enumerate(texts) if t]
    if not known or known[0] != 0 or known[-1] != len(texts) - 1:
        raise SystemExit("the first and the last week must be measured")
    out = list(texts)
    filled = []
    for left, right in zip(known, known[1:]):
        if right - left == 1:
            continue
        a = float(texts[left])
        b = float(texts[right])
        span = right - left
        for i in range(left + 1, right):
            value = a + (b - a) * (i - left) / span
            out[i] = format_filled(value)
            filled.append(i)
    return out, filled


def main(argv):
    source = argv[1] if len(argv) > 1 else DEFAULT_SOURCE
    output = argv[2] if len(argv) > 2 else DEFAULT_OUTPUT
    dates, texts = read_weeks(source)
    values, filled = fill(texts)
    with open(output, "w", newline="\n") as f:
        for v in values:
            f.write(v + "\n")
    print(f"{len(values)} weeks {dates[0]} .. {dates[-1]}, {len(filled)} filled:",
          file=sys.stderr)
    for i in filled:
        print(f"  line {i + 1}  {dates[i]}  {values[i]}", file=sys.stderr)


if __name__ == "__main__":
    main(sys.argv)
