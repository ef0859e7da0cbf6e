#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""The shipped collection is fair: by adagifer-check's own count of the
65,536 seeds, no entry is printed cut short, the most printed entry is
printed at most twice as often as the least, and the README gives those
two counts as they are.

usage: collection_test.py ADAGIFER-CHECK COLLECTION README"""

import re
import subprocess
import sys

from tally import check, finish

checker, collection, readme = sys.argv[1:4]
table = subprocess.run([checker, "--table", collection], capture_output=True, text=True,
                       check=True).stdout.splitlines()
header = table[0].split("\t")
seeds, cut = header.index("seeds"), header.index("cut")
rows = [line.split("\t") for line in table[1:] if not line.startswith("(no #)")]
counts = [int(row[seeds]) for row in rows]
check(rows != [], "the table holds no entry")
check(all(row[cut] == "0" for row in rows),
      "entries printed cut short: " + ", ".join(row[-1] for row in rows if row[cut] != "0"))
least, most = min(counts), max(counts)
check(most <= 2 * least, f"the most printed entry is printed by {most} seeds, "
                         f"the least by {least}: more than twice as often")

said = re.search(r"printed\s+by\s+([\d,]+)\s+to\s+([\d,]+)\s+of\s+the\s+65,536\s+seeds",
                 open(readme, encoding="utf-8").read())
check(said is not None, "the README does not say how often the shipped entries are printed")
if said:
    check((int(said[1].replace(",", "")), int(said[2].replace(",", ""))) == (least, most),
          f"the README says {said[1]} to {said[2]} seeds, the check counts {least} to {most}")
finish("collection")
