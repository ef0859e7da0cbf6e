#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""figures_test.py ROOT: the README's figures of what a run and the check
cost, held to the last full run of bench/run (bench/bench.csv,
bench/check.csv, bench/machine.txt).

- The cost table: each row is the CSV's row of its file and contender,
  written as bench/run prints it, and every row of the CSV but those of
  1 MB (which the README leaves to the CSV) is in the table.
- The prose: each sentence below gives its figures from the CSV, the
  program's size both as its build leaves it and stripped. A
  number with d decimals is the CSV's figure rounded to d decimals, a
  whole number is the figure itself; "A to B" is the least and the most
  over the files, written as one number where both round to it; "under
  N MB" holds the most peak memory under N MB.
- The machine named is the one the run was made on.

A figure that differs fails with the README's line and what the CSV says."""

import csv
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import tally  # noqa: E402

ROOT = sys.argv[1]
BENCH = os.path.join(ROOT, "bench")

with open(os.path.join(BENCH, "bench.csv"), newline="") as f:
    rows = list(csv.DictReader(f))
with open(os.path.join(BENCH, "check.csv"), newline="") as f:
    checks = list(csv.DictReader(f))
with open(os.path.join(BENCH, "machine.txt")) as f:
    here = f.read().strip()
with open(os.path.join(ROOT, "README.md")) as f:
    readme = f.read()


def number(text):
    return float(text.replace(",", ""))


def of(contender, key):
    """The contender's figures under key, file by file."""
    return [number(r[key]) for r in rows if r["contender"] == contender and r[key] not in ("", "None")]


def span(contender, key):
    got = of(contender, key)
    return [min(got), max(got)]


def checked(run, name):
    """The seconds, ratio and peak KiB of a run of check.csv on the file
    whose label holds name."""
    row = next(r for r in checks if r["run"] == run and name in r["file"])
    return row


def seconds(run, name):
    return number(checked(run, name)["seconds"])


def ratio(run, name):
    return number(checked(run, name)["ratio"])


def peakmb():
    """The most peak memory of the check's runs, in MB."""
    return max(number(r["peak_kib"]) for r in checks if r["peak_kib"]) / 1024


def text():
    return next(r["file"] for r in checks if "text" in r["file"])


# Each sentence's pattern (a space in it is any run of blanks and line
# ends), and its figures from the CSV, in order; "<" before a figure: the
# README's number is a bound it stays under.
SENTENCES = [
    (r"linked statically with musl, a program of ([\d,]+) bytes as the build leaves it and ([\d,]+)"
     r" stripped, as the packages ship it, whose run costs ([\d,]+) to ([\d,]+)"
     r" instructions and ([\d.]+)(?: to ([\d.]+))? times the wall time",
     lambda: of("adagifer-musl", "built_bytes")[:1] + of("adagifer-musl", "binary_bytes")[:1]
     + span("adagifer-musl", "instructions") + span("adagifer-musl", "wall_ratio")),
    (r"linked statically with glibc it is ([\d,]+) bytes \(([\d,]+) stripped\) and costs ([\d,]+) to"
     r" ([\d,]+) instructions and ([\d.]+)(?: to ([\d.]+))? times the wall time",
     lambda: of("adagifer-glibc", "built_bytes")[:1] + of("adagifer-glibc", "binary_bytes")[:1]
     + span("adagifer-glibc", "instructions") + span("adagifer-glibc", "wall_ratio")),
    (r"on 100 MB of `#` it takes ([\d.]+) seconds", lambda: [seconds("check", '"#"')]),
    (r"100 MB of 100-byte entries takes ([\d.]+) seconds", lambda: [seconds("check", "100-byte")]),
    (r"of text, entries of 20 to 400 bytes of words, takes ([\d.]+) seconds, ([\d.]+) times "
     r"the time of `wc -l`",
     lambda: [seconds("check", text()), ratio("check", text())]),
    (r"Those passes alone, each done by `cat` with none of the work, take ([\d.]+) seconds, "
     r"and `--fix` of that file takes ([\d.]+) seconds, ([\d.]+) times them",
     lambda: [seconds("--fix's passes alone", text()), seconds("--fix", text()),
              ratio("--fix", text())]),
    (r"On musl the program runs at ([\d.]+)(?: to ([\d.]+))? times the limit's wall time, "
     r"no more than the musl floor \(([\d.]+)(?: to ([\d.]+))?\)",
     lambda: span("adagifer-musl", "wall_ratio") + span("floor-musl", "wall_ratio")),
    (r"maps two segments of one file of ([\d,]+) bytes and the run takes ([\d,]+) page faults",
     lambda: of("adagifer-musl", "binary_bytes")[:1] + of("adagifer-musl", "faults")[:1]),
    (r"static glibc's start-up runs ([\d,]+) instructions and ([\d,]+) system calls",
     lambda: [of("floor-glibc", "instructions")[0] - of("limit", "instructions")[0],
              of("floor-glibc", "syscalls")[0] - of("limit", "syscalls")[0]]),
    (r"and the binary is ([\d,]+) bytes", lambda: of("floor-glibc", "binary_bytes")[:1]),
    (r"The whole-file picker takes ([\d.]+) seconds on the 100 MB file",
     lambda: [number(r["wall_us"]) / 1e6 for r in rows if r["contender"] == "awk" and r["size"] == "100 MB"]),
    (r"`adagifer-check` needs ([\d.]+) s on 100 MB of `#`, ([\d.]+) s on 100 MB of 100-byte entries and "
     r"([\d.]+) s on the shipped collection, in under (<[\d.]+) MB of memory",
     lambda: [seconds("check", '"#"'), seconds("check", "100-byte"), seconds("check", "shipped"), peakmb()]),
]


def line(at):
    return readme.count("\n", 0, at) + 1


def same(given, expected):
    """Whether the README's figure given says expected at its precision."""
    if given.startswith("<"):
        return expected < number(given[1:])
    decimals = len(given.split(".")[1]) if "." in given else 0
    return round(expected, decimals) == round(number(given), decimals)


for pattern, figures in SENTENCES:
    # "<" marks a bound in the pattern, not in the text.
    m = re.search(pattern.replace("(<", "(").replace(" ", r"\s+"), readme)
    tally.check(m is not None, f"README: no sentence matches {pattern!r}")
    if m is None:
        continue
    marks = re.findall(r"(?<!\\)\((?!\?)(<?)", pattern)
    previous = None
    for k, (given, expected) in enumerate(zip(m.groups(), figures())):
        # "A" for "A to A".
        given = previous if given is None else ("<" if marks[k] else "") + given
        previous = given
        tally.check(same(given, expected),
                    f"README.md:{line(m.start(k + 1))}: {given.lstrip('<')} where the last run gives "
                    f"{expected:,.3f}".rstrip("0").rstrip("."))

# The cost table, row by row, as bench/run prints it.
want = {}
for r in rows:
    cells = [r["size"], r["contender"]]
    for key, form in [("instructions", ",.0f"), ("wall_us", ",.0f"), ("wall_ratio", ",.2f"),
                      ("faults", ",.0f"), ("peak_kib", ",.0f"), ("syscalls", ",.0f"),
                      ("binary_bytes", ",.0f")]:
        cells.append("-" if r[key] in ("", "None") else format(number(r[key]), form))
    want[(r["size"], r["contender"])] = "| " + " | ".join(cells) + " |"
seen = set()
for m in re.finditer(r"^\| ([^|]+) \| ([a-z-]+) \|.*\|$", readme, re.M):
    key = (m.group(1).strip(), m.group(2))
    if key not in want:
        continue
    seen.add(key)
    tally.check(m.group(0) == want[key], f"README.md:{line(m.start())}: {m.group(0)}\n  the last run: {want[key]}")
for key, row in want.items():
    if key[0] != "1 MB":
        tally.check(key in seen, f"README.md: the cost table has no row {row}")

tally.check(f"on {here}" in readme, f"README.md: names no run on {here}, the machine of the last run")

tally.finish("figures")
