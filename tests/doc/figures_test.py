#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""figures_test.py ROOT: no figure in the documents is typed.

- docs/figures.md is the page bench/figures.py writes from the last full
  run of bench/run (bench/bench.csv, bench/check.csv, bench/machine.txt),
  byte for byte: every size, count, time and ratio there is the run's.
- Outside it, the README, the rest of docs/, the page's template
  (bench/figures.md.in, its {figures} aside) and the manual pages hold
  no number with a unit (bytes and kilobytes to gigabytes, KB to GiB,
  seconds and their parts, minutes, times, ×, x, % or percent,
  instructions, cycles, tests, page faults, system calls) in their text, but
  those RULES name: the program's rules and limits, which no run
  measures. What their blocks show is the programs' own output, which
  commands_test.py holds to what they print.

A figure that fails is named with its document and line."""

import glob
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import tally  # noqa: E402

ROOT = sys.argv[1]
sys.path.insert(0, os.path.join(ROOT, "bench"))
import figures  # noqa: E402

# The numbers with a unit that are rules, not measures: the window and
# the longest entry a run prints whole, the reach of the draw, the 32-bit
# programs' offsets, the check's bound on its memory and the width of its
# table's text, and the forms of its histogram's rows and shares.
RULES = [r"4096-byte", r"4095 bytes", r"32767 × 32767( bytes)?", r"4 GiB", r"16 MB", r"40 bytes",
         r"\d\.\d+-\d\.\d+ times", r"0\.1 times", r"5%", r"0\.0%", r"100\.0%", r"0\.1%", r"99\.9%"]
NUMBER = r"(?<![\w.@])(?:\d{1,3}(?:,\d{3})+|\d+)(?:\.\d+)?"
UNIT = (r"(?:(?:kilo|mega|giga)?bytes?|[KMGT]i?B|ns|µs|us|ms|s|(?:nano|micro|milli)?seconds?|minutes?"
        r"|times|×|x|%|percent|instructions|cycles|tests|page faults|system calls|syscalls)(?!\w)")
FIGURE = re.compile(NUMBER + r"(?:[\s-]+|-\d[\d.]*\s+)?" + UNIT)


def text(path):
    """The text of a document outside its blocks, as a reader reads it:
    a page without its examples and escapes, the template without its
    figures."""
    with open(path, encoding="utf-8") as f:
        body = f.read()
    if path.endswith(".6"):
        body = re.sub(r"(?ms)^\.EX\n.*?^\.EE$", "", body)
        for escape, shown in (("\\-", "-"), ("\\(mu", "×"), ("\\&", ""), ("\\e", "\\")):
            body = body.replace(escape, shown)
    else:
        body = re.sub(r"(?ms)^```.*?^```$", lambda m: "\n" * m.group(0).count("\n"), body)
    if path.endswith(".in"):
        body = re.sub(r"\{\w+\}", "{}", body)
    return body


def unruled(body):
    """body with what the rules name blanked out, its lines kept."""
    rules = re.compile("|".join(r"(?<![\w.])" + rule.replace(" ", r"\s+") for rule in RULES))
    return rules.sub(lambda m: re.sub(r"\S", " ", m.group(0)), body)


def typed(path):
    """Each figure of a document that no rule names."""
    body = unruled(text(path))
    for m in FIGURE.finditer(body):
        yield body.count("\n", 0, m.start()) + 1, " ".join(m.group(0).split())


# The rule on small texts: the text, and the figures it finds in it.
cases = [
    ("a run costs 2,364 instructions and 1.05 times the wall time", ["2,364 instructions", "1.05 times"]),
    ("takes 0.97 seconds, under 9 MB of memory, 3 page faults", ["0.97 seconds", "9 MB", "3 page faults"]),
    ("ctest reports 12 tests skipped; 50% of the runs", ["12 tests", "50%"]),
    ("a program of 9,592 bytes\nor 17 KB", ["9,592 bytes", "17 KB"]),
    ("beyond 32767 ×\n32767 bytes, 0.5 times 4096-bytes", ["0.5 times"]),
    ("one 4096-byte window, 4095 bytes, 32767 × 32767 bytes, 0.95-1.05 times even", []),
    ("ends with 0, tests the shell; version 1.3.0 of 2026-01-01; `-cpu pentium2`", []),
    ("18 kilobytes, 3 milliseconds or 120 nanoseconds, 2x faster, 40 percent",
     ["18 kilobytes", "3 milliseconds", "120 nanoseconds", "2x", "40 percent"]),
    ("12 syscalls and 900 cycles in 2 minutes; on x86-64, 80x25", ["12 syscalls", "900 cycles", "2 minutes"]),
]
for sample, want in cases:
    found = [" ".join(f.split()) for f in FIGURE.findall(unruled(sample))]
    tally.check(found == want, f"the rule of figures finds {found} in {sample!r}, not {want}")

page = os.path.join(ROOT, "docs", "figures.md")
with open(page, encoding="utf-8") as f:
    committed = f.read()
written = figures.render(os.path.join(ROOT, "bench"))
tally.check(committed == written, "docs/figures.md is not what bench/figures.py writes from bench/: "
            "after a full run, bench/run --update writes it; after a change of bench/figures.md.in, "
            "python3 bench/figures.py bench docs/figures.md")

documents = ([os.path.join(ROOT, "README.md"), os.path.join(ROOT, "bench", "figures.md.in")]
             + [p for p in sorted(glob.glob(os.path.join(ROOT, "docs", "*.md"))) if p != page]
             + sorted(glob.glob(os.path.join(ROOT, "man", "*.6"))))
for path in documents:
    for line, figure in typed(path):
        tally.check(False, f"{os.path.relpath(path, ROOT)}:{line}: {figure}, a figure that no command wrote")

tally.finish("figures")
