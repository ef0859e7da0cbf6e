#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""adagifer-check.exe under Wine, its standard streams redirected by a
POSIX shell that starts Wine, as a user of Wine runs it: such a stream
reaches the program as a handle Wine's Unix side opened, which Windows'
own calls on a file partly refuse. No mode writes into a FILE it reads,
by whichever name or link the shell opened it: each run ends with 2,
FILE as it was, and says why on standard error where that is not FILE.
A stream to another file is written as ever.

usage: winshell_test.py ADAGIFER-CHECK.EXE WINE [WINE ARGUMENTS...]"""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from tally import check, finish

program, wine = sys.argv[1], sys.argv[2:]
root = tempfile.mkdtemp(prefix="winshell.")
# Its start joins its last entry, which --fix notes on standard error.
DATA = b"C\n#A\n#B\n"
REFUSED = b"adagifer-check: q.DAT: input-is-output: input file is output file\n"


def run(args, redirection):
    """The exit status and the captured stream of a run from root whose
    other stream the shell redirects as redirection says."""
    command = " ".join(map(shlex.quote, wine + [program, *args])) + " " + redirection
    r = subprocess.run(["/bin/sh", "-c", command], cwd=root, capture_output=True)
    return r.returncode, r.stdout if redirection.startswith("2") else r.stderr


def spit(name, data):
    with open(os.path.join(root, name), "wb") as f:
        f.write(data)


def slurp(name):
    with open(os.path.join(root, name), "rb") as f:
        return f.read()


spit("q.DAT", DATA)
os.link(os.path.join(root, "q.DAT"), os.path.join(root, "link.DAT"))
os.symlink("q.DAT", os.path.join(root, "symlink.DAT"))
for mode in ([], ["--table"], ["--quiet"], ["--fix"]):
    for redirection in (">>", "2>>", "1<>"):
        for name in ("q.DAT", "link.DAT", "symlink.DAT"):
            spit("q.DAT", DATA)
            status, said = run(mode + ["q.DAT"], f"{redirection} {name}")
            what = " ".join(mode + ["q.DAT", redirection, name])
            check(status == 2, f"{what}: status {status}")
            check(slurp("q.DAT") == DATA, f"{what}: q.DAT is now {slurp('q.DAT')!r}")
            expected = REFUSED if not redirection.startswith("2") else b""
            check(said == expected, f"{what}: said {said!r}")

spit("q.DAT", DATA)
spit("other.DAT", b"")
status, said = run(["--fix", "q.DAT"], ">> other.DAT")
check(status == 0, f"--fix q.DAT >> other.DAT: status {status}: {said!r}")
check(slurp("other.DAT") == b"#A\n#B\nC\n", f"--fix q.DAT >> other.DAT: {slurp('other.DAT')!r}")
status, said = run(["--fix", "q.DAT"], "2>> other.DAT")
check(status == 0 and said == b"#A\n#B\nC\n", f"--fix q.DAT 2>> other.DAT: {status} {said!r}")
check(slurp("other.DAT").endswith(b": joined: neither begins nor ends with \"#\": the last entry "
                                  b"and the first are written as the one entry adagifer prints "
                                  b"of them, at the end\n"),
      f"--fix q.DAT 2>> other.DAT: {slurp('other.DAT')!r}")
shutil.rmtree(root)
finish("winshell")
