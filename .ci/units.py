#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""The compile databases of several builds, each translation unit kept in
the first that compiles it, so that the static analysis sees each once:
OUT/0/compile_commands.json holds the first database's units,
OUT/1/ the second's that the first lacks, and so on.

usage: units.py OUT DATABASE..."""

import json
import os
import sys

out, seen = sys.argv[1], set()
for n, db in enumerate(sys.argv[2:]):
    with open(os.path.join(db, "compile_commands.json")) as f:
        units = json.load(f)
    kept = []
    for u in units:
        path = os.path.normpath(os.path.join(u["directory"], u["file"]))
        if path not in seen:
            seen.add(path)
            kept.append(u)
    os.makedirs(os.path.join(out, str(n)))
    with open(os.path.join(out, str(n), "compile_commands.json"), "w") as f:
        json.dump(kept, f)
