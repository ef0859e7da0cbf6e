#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""The shipped collection is fair: by adagifer-check's own count of the
65,536 seeds, no entry is printed cut short, the most printed entry is
printed at most twice as often as the least. Every entry
reads the same on any console: printable ASCII, lines ending in LF with
no blank before it and none empty, and no entry twice, whatever its case,
spacing or punctuation.

usage: collection_test.py ADAGIFER-CHECK COLLECTION"""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from tally import check, finish

checker, collection = sys.argv[1:3]
entries = open(collection, "rb").read().split(b"#")[1:]
odd = [entry for entry in entries if not re.fullmatch(rb"([ -~]*[!-~]\n)+", entry)]
check(odd == [], f"entries a console shows otherwise: {odd}")
words = [b" ".join(re.findall(rb"[a-z']+", entry.split(b"\n")[0].lower())).decode()
         for entry in entries]
check(len(set(words)) == len(words),
      "entries given twice: " + ", ".join(sorted({w for w in words if words.count(w) > 1})))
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

finish("collection")
