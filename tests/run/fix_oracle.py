# SPDX-License-Identifier: ISC
"""adagifer-check --fix and --fix --from-percent on random files, against
what the manual says they write, worked out here byte by byte: one "#"
at the start of each entry and none at the end, the wrap-around entry
last, each entry closed by a line end (CR LF where the file uses it
throughout), no byte order mark, no zero bytes, no empty or blank
entries; and where --fix ends with 0, the check passes what it wrote.

    fix_oracle.py ADAGIFER-CHECK [FILES [SEED]]"""

import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import tally

BOM = b"\xef\xbb\xbf"
BLANKS = b" \t\r\n"


def lineend(data):
    """CR LF where every line end of the file is one, else LF."""
    lf = data.count(b"\n")
    return b"\r\n" if lf > 0 and data.count(b"\r\n") == lf else b"\n"


def written(text, eol):
    """An entry as --fix writes it, or None where it writes none."""
    text = text.replace(b"\0", b"")
    if text.strip(BLANKS) == b"":
        return None
    if text.endswith(b"\n"):
        return b"#" + text
    if text.endswith(b"\r") and eol == b"\r\n":
        return b"#" + text + b"\n"
    return b"#" + text + eol


def body(data):
    """The file without its byte order mark."""
    return data[len(BOM):] if data.startswith(BOM) else data


def separates(line):
    """Whether a line, its line end left out, is a "%" and blanks."""
    return line.startswith(b"%") and all(c in b" \t\r" for c in line[1:])


def percentfile(data):
    """Whether --fix takes the file for one of "%" lines, and refuses it."""
    return any(separates(l) for l in body(data).split(b"\n")) and data.count(b"#") <= 1


def fixhashes(data):
    """What --fix writes of a file of "#" entries."""
    parts = body(data).split(b"#")
    # The bytes before the first "#" end the last entry.
    entries = parts if len(parts) == 1 else parts[1:-1] + [parts[-1] + parts[0]]
    return b"".join(w for w in (written(e, lineend(data)) for e in entries) if w is not None)


def fixpercents(data):
    """What --fix --from-percent writes, and how many entries it leaves
    out for holding a "#"."""
    lines = body(data).split(b"\n")
    entries, entry = [], b""
    for i, line in enumerate(lines):
        if separates(line):
            entries.append(entry)
            entry = b""
        else:
            entry += line if i == len(lines) - 1 else line + b"\n"
    entries.append(entry)
    kept = [e for e in entries if b"#" not in e]
    out = b"".join(w for w in (written(e, lineend(data)) for e in kept) if w is not None)
    return out, len(entries) - len(kept)


def randomfile(r):
    """A small file of the bytes the layout's rules turn on."""
    pieces = [b"#"] * 6 + [b"\n"] * 6 + [b"\r"] * 2 + [b"\r\n"] * r.choice([0, 10])
    pieces += [b" ", b"\t", b"\0", b"%", b"\xc3\xa9", b"\xff"] + [b"a", b"word "] * 8
    data = b"".join(r.choice(pieces) for _ in range(r.randint(0, r.choice([5, 100, 2000, 30000]))))
    if r.random() < 0.1:
        data = data.replace(b"\n", b"\r\n")
    if r.random() < 0.15:
        data = b"\n".join(b"%" if r.random() < 0.3 else l for l in data.split(b"\n"))
    return BOM + data if r.random() < 0.1 else data


def main():
    check = sys.argv[1]
    files = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    r = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    with tempfile.TemporaryDirectory() as folder:
        path, out = os.path.join(folder, "in.DAT"), os.path.join(folder, "out.DAT")
        for n in range(files):
            data = randomfile(r)
            frompercent = r.random() < 0.3
            with open(path, "wb") as f:
                f.write(data)
            args = [check, "--fix"] + (["--from-percent"] if frompercent else []) + [path]
            p = subprocess.run(args, capture_output=True)
            what = f"file {n} ({data[:60]!r}, {len(data)} bytes){' --from-percent' if frompercent else ''}"
            if not frompercent and percentfile(data):
                tally.check(p.returncode == 1 and p.stdout == b"", what + ": not refused")
                continue
            want, left = fixpercents(data) if frompercent else (fixhashes(data), 0)
            if want == b"":
                tally.check(p.returncode == 1 and p.stdout == b"", what + ": wrote with no entry")
                continue
            tally.check(p.returncode in (0, 1) and p.stdout == want,
                        f"{what}: status {p.returncode}, wrote {p.stdout[:80]!r}, meant {want[:80]!r}")
            tally.check(left == 0 or p.returncode == 1, what + ": left entries out, yet ended with 0")
            if p.returncode == 0:
                with open(out, "wb") as f:
                    f.write(p.stdout)
                q = subprocess.run([check, "--quiet", out], capture_output=True)
                tally.check(q.returncode == 0, f"{what}: the check fails what --fix passed: {q.stdout[:200]!r}")
    tally.finish("fix_oracle")


main()
