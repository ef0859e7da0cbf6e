#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""bench/figures.py FOLDER PAGE [SVG]: docs/figures.md, the page of what
a run and the check cost, written from a run of bench/run: the template
bench/figures.md.in with each {name} the figure of that name, worked out
from FOLDER's bench.csv, check.csv and machine.txt, the plot at SVG
(a path from the page; ../bench/bench.svg unless given).

Also the method's counts and the goals of a full run, which bench/run
takes from here, so that the page gives what the run did."""

import csv
import os
import re
import sys
import textwrap

BENCH = os.path.dirname(os.path.abspath(__file__))
TEMPLATE = os.path.join(BENCH, "figures.md.in")

# The method: a full run's interleaved rounds, the runs whose medians give
# memory and faults, the rounds on the text, the check's best of.
ROUNDS = 5000
MEMORYRUNS = 7
TEXTROUNDS = 5
BESTOF = 3

# The goals a full run holds the program on musl to.
WALL = 1.10          # at most this times the limit's wall time, on every file
INSTRUCTIONS = 3000  # at most this many instructions a run, on every file
BINARYKB = 32        # a stripped program of at most this many KB
FLOORPEAK = 1.2      # at most this times the musl floor's peak memory
CHECKMB = 16         # the check's peak memory, and --fix's, under this many MB
CHECKWC = 2.5        # the check of text at most this times wc -l
FIXPASSES = 2        # --fix of text at most this times its passes done by cat


def number(text):
    return float(text.replace(",", ""))


def grouped(value, decimals=0):
    return format(value, f",.{decimals}f")


def span(values, decimals=0):
    """The least and the most of values, "A to B", or "A" where both round
    alike; "-" where there are none (a run without that contender)."""
    if not values:
        return "-"
    low, high = grouped(min(values), decimals), grouped(max(values), decimals)
    return low if low == high else f"{low} to {high}"


def read(folder):
    with open(os.path.join(folder, "bench.csv"), newline="") as f:
        rows = list(csv.DictReader(f))
    with open(os.path.join(folder, "check.csv"), newline="") as f:
        checks = list(csv.DictReader(f))
    with open(os.path.join(folder, "machine.txt")) as f:
        machine = f.read().splitlines()
    return rows, checks, machine


def costtable(rows):
    """Every row of bench.csv, as the page shows it."""
    out = ["| file | contender | × limit | instructions | wall µs | faults | peak KiB | syscalls | binary |",
           "|---|---|---:|---:|---:|---:|---:|---:|---:|"]
    for r in rows:
        cells = [r["size"], r["contender"]]
        for key, decimals in [("wall_ratio", 2), ("instructions", 0), ("wall_us", 0), ("faults", 0),
                              ("peak_kib", 0), ("syscalls", 0), ("binary_bytes", 0)]:
            cells.append("-" if r[key] in ("", "None") else grouped(number(r[key]), decimals))
        out.append("| " + " | ".join(cells) + " |")
    return "\n".join(out)


def ratiotable(rows):
    """Each contender's wall time against the limit's, a column a file."""
    sizes = list(dict.fromkeys(r["size"] for r in rows))
    contenders = list(dict.fromkeys(r["contender"] for r in rows))
    out = ["| contender | " + " | ".join(sizes) + " |", "|---|" + "---:|" * len(sizes)]
    for c in contenders:
        got = {r["size"]: r["wall_ratio"] for r in rows if r["contender"] == c}
        out.append(f"| {c} | " + " | ".join(grouped(number(got[s]), 2) if s in got else "-"
                                             for s in sizes) + " |")
    return "\n".join(out)


def figures(folder, svg):
    """Every figure the template names, from the run in folder."""
    rows, checks, machine = read(folder)

    def of(contender, key):
        return [number(r[key]) for r in rows if r["contender"] == contender and r[key] not in ("", "None")]

    def checked(run, name):
        return next(r for r in checks if r["run"] == run and name in r["file"])

    text = next(r["file"] for r in checks if "text" in r["file"])
    awk = max((r for r in rows if r["contender"] == "awk"), key=lambda r: number(r["bytes"]))
    sizes = list(dict.fromkeys(r["size"] for r in rows))
    load = re.search(r"load average ([\d.]+) at the start, ([\d.]+) at the end", " ".join(machine[1:]))
    mine = [r for r in rows if r["contender"] == "adagifer-musl"]
    floor = {r["bytes"]: number(r["peak_kib"]) for r in rows if r["contender"] == "floor-musl"}
    peaks = [number(r["peak_kib"]) for r in checks if r["peak_kib"]]
    goals = [
        (f"at most {WALL:.2f} times the limit's wall time on every file",
         all(number(r["wall_ratio"]) <= WALL for r in mine)),
        (f"at most {INSTRUCTIONS:,} instructions a run on every file",
         all(number(r["instructions"]) <= INSTRUCTIONS for r in mine)),
        (f"no more system calls for the {sizes[-1]} file than for the {sizes[0]} one",
         number(mine[-1]["syscalls"]) <= number(mine[0]["syscalls"])),
        (f"a binary of at most {BINARYKB} KB", number(mine[0]["binary_bytes"]) <= BINARYKB * 1024),
        (f"at most {FLOORPEAK} times the musl floor's peak memory",
         all(number(r["peak_kib"]) <= FLOORPEAK * floor[r["bytes"]] for r in mine)),
        (f"under {CHECKMB} MB of peak memory for `adagifer-check` and its `--fix` on every file",
         max(peaks) < CHECKMB * 1024),
        (f"the check of the text within {CHECKWC} times `wc -l`",
         number(checked("check", text)["ratio"]) <= CHECKWC),
        (f"its `--fix` within {FIXPASSES} times its passes done by `cat`",
         number(checked("--fix", text)["ratio"]) <= FIXPASSES),
    ]
    return {
        "svg": svg,
        "smallest": sizes[0], "largest": sizes[-1], "files": ", ".join(sizes[:-1]) + " and " + sizes[-1],
        "ratiotable": ratiotable(rows), "costtable": costtable(rows),
        "muslratio": span(of("adagifer-musl", "wall_ratio"), 2),
        "floormuslratio": span(of("floor-musl", "wall_ratio"), 2),
        "glibcratio": span(of("adagifer-glibc", "wall_ratio"), 2),
        "floorglibcratio": span(of("floor-glibc", "wall_ratio"), 2),
        "muslbuilt": span(of("adagifer-musl", "built_bytes")[:1]),
        "muslbytes": span(of("adagifer-musl", "binary_bytes")[:1]),
        "glibcbuilt": span(of("adagifer-glibc", "built_bytes")[:1]),
        "glibcbytes": span(of("adagifer-glibc", "binary_bytes")[:1]),
        "floorglibcbytes": span(of("floor-glibc", "binary_bytes")[:1]),
        "muslinstructions": span(of("adagifer-musl", "instructions")),
        "glibcinstructions": span(of("adagifer-glibc", "instructions")),
        "muslfaults": span(of("adagifer-musl", "faults")[:1]),
        "startinstructions": span([a - b for a, b in zip(of("floor-glibc", "instructions"),
                                                          of("limit", "instructions"))][:1]),
        "startcalls": span([a - b for a, b in zip(of("floor-glibc", "syscalls"), of("limit", "syscalls"))][:1]),
        "awkfile": awk["size"], "awkratio": grouped(number(awk["wall_ratio"])),
        "awkseconds": grouped(number(awk["wall_us"]) / 1e6, 2),
        "checkshipped": checked("check", "shipped")["seconds"],
        "checkhundreds": checked("check", "100-byte")["seconds"],
        "hundreds": checked("check", "100-byte")["file"],
        "checkhashes": checked("check", '"#"')["seconds"],
        "hashes": checked("check", '"#"')["file"].split(",")[0],
        "text": text, "checktext": checked("check", text)["seconds"],
        "wc": checked("wc -l", text)["seconds"], "checkwc": checked("check", text)["ratio"],
        "fixtext": checked("--fix", text)["seconds"],
        "passes": checked("--fix's passes alone", text)["seconds"],
        "fixpasses": checked("--fix", text)["ratio"],
        "checkpeak": grouped(max(peaks) / 1024, 1),
        "goals": "\n".join(f"- {what}: {'met' if ok else 'missed'}" for what, ok in goals),
        "rounds": grouped(ROUNDS), "memoryruns": grouped(MEMORYRUNS), "textrounds": grouped(TEXTROUNDS),
        "bestof": grouped(BESTOF), "checkmb": grouped(CHECKMB),
        "machine": machine[0],
        "load": (f"a load average of {load.group(1)} at the start of the run and {load.group(2)} at its end"
                 if load else "its load at the time not recorded"),
    }


def wrapped(page):
    """The page with each paragraph and list item of prose filled to 72
    columns; tables, headings, blocks and comments as they are."""
    out = []
    for part in page.split("\n\n"):
        if part.startswith(("|", "#", "<", "!", "```")):
            out.append(part)
            continue
        items = re.split(r"\n(?=- )", part)
        out.append("\n".join(textwrap.fill(" ".join(item.split()), 72, break_long_words=False,
                                            break_on_hyphens=False,
                                            subsequent_indent="  " if item.startswith("- ") else "")
                             for item in items))
    return "\n\n".join(out)


def render(folder, svg="../bench/bench.svg"):
    """The page, from the run in folder."""
    with open(TEMPLATE, encoding="utf-8") as f:
        return wrapped(f.read().format(**figures(folder, svg)))


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__.split("\n\n")[0])
    page = render(sys.argv[1], *sys.argv[3:])
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write(page)
