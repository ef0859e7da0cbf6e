#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""The builds for other machines against the build for this one, on the
same data files: random ones of every size from 0 bytes to 300 KB, with
zero bytes, "#" at either end or at neither, one "#" or none, and a
sparse one just past 4 GiB with entries past 4 GiB, which a 32-bit length
or position would lose; every second file is dated 2040, past where a
32-bit time ends. Each file is run by every build at once, within one
second, so that all are seeded alike, and each must print what the
first build prints, with the same status and error text; adagifer-check
--table, which has no clock, must print the same table, status and
error text.

usage: crossbuilds.py [--files N] [--tables N] BUILD [BUILD=EMULATOR]...

A BUILD is a build folder holding adagifer and adagifer-check; one for
another machine names the emulator that runs its programs, with the
emulator's own arguments after it, separated by blanks ("-cpu arm1176")."""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

# 2040-01-01, past the end of a 32-bit time in 2038.
Y2040 = 2208988800


def datafile(rng, size):
    """A file of size bytes: lines of words, "#" at the start of lines or
    inside them at a rate of its own, now and then a zero byte or CR."""
    hashes = rng.choice([0.0, 0.002, 0.02, 0.2])
    zeros = rng.choice([0.0, 0.0, 0.001])
    out = bytearray()
    while len(out) < size:
        r = rng.random()
        if r < hashes:
            out += b"#"
        elif r < hashes + zeros:
            out += b"\0"
        elif r < hashes + zeros + 0.05:
            out += rng.choice([b"\n", b"\r\n"])
        else:
            out += bytes([rng.randrange(0x20, 0x7F) if rng.random() < 0.95
                          else rng.randrange(0x80, 0x100)])
    out = out[:size]
    shape = rng.randrange(4)
    if shape == 1 and size > 1:
        out[0:1] = b"#"
    elif shape == 2 and size > 2:
        out[0:1], out[-1:] = b"#", b"#"
    elif shape == 3 and size > 2:
        out[size // 2:size // 2 + 1] = b"#"
        out = out.replace(b"#", b"x", out.count(b"#") - 1)
    return bytes(out)


def drawn(seed, length):
    """The offset a run seeded with seed draws in a file of length bytes."""
    state, value = seed, 0
    for _ in range(2):
        state = (state * 22695477 + 1) % 2**32
        value = value * 32767 + (state >> 16) % 32768 % 32767
    return value % length


def sparse(path):
    """Makes path a sparse file of 4 GiB and 16 MiB: an entry at each
    offset the next minutes' runs draw, entries past 4 GiB, and a last
    one that wraps to the file's start. A run draws no offset past some
    1 GiB: cut to 32 bits, this length would draw others, where one of
    5 GiB would draw the same."""
    length = (4 << 30) + (16 << 20) + 12345
    with open(path, "wb") as f:
        f.write(b"head")
        f.truncate(length)
        now = int(time.time())
        for t in range(now - 10, now + 600):
            offset = drawn(t % 65536, length)
            f.seek(offset)
            f.write(b"#E%d#" % offset)
        for i in range(4):
            f.seek((4 << 30) + i * (1 << 20))
            f.write(b"#past %d\n" % i)
        f.seek(length - 5)
        f.write(b"#tail")
    # An hour old, so that adagifer-check reads it once.
    os.utime(path, (time.time() - 3600, time.time() - 3600))
    return length


def foreign(program):
    """Whether program is an ELF file for another machine than the one
    this script runs on: another class, byte order or machine."""
    def header(path):
        with open(path, "rb") as f:
            head = f.read(20)
        return head[4:6] + head[18:20] if head[:4] == b"\x7fELF" else None
    mine = header("/proc/self/exe")
    theirs = header(program)
    return theirs is not None and mine is not None and theirs != mine


def runall(programs, data, table):
    """Every build's status, output and error text for data, all in one
    second, and its adagifer-check --table's where table is true."""
    for _ in range(10):
        # A program's clock may lag this one by a tick: start clear
        # of a second's edges, so that it is the same second for all.
        now = time.time()
        if not 0.02 < now % 1 < 0.7:
            time.sleep(1.02 - now % 1)
        # All started at once, so that a dozen emulators fit in the second.
        before = int(time.time())
        runs = [subprocess.Popen(run, stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd="/")
                for run, _ in programs]
        outputs = [r.communicate() for r in runs]
        seen = [(r.returncode, out, err) for r, (out, err) in zip(runs, outputs)]
        if int(time.time()) == before:
            break
    else:
        sys.exit("the clock never held still for the runs")
    if table:
        # The tables side by side: they have no clock to share.
        checks = [subprocess.Popen(check + [data], stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
                  for _, check in programs]
        seen = [s + (c.communicate(), c.returncode) for s, c in zip(seen, checks)]
    return seen


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--files", type=int, default=120)
    parser.add_argument("--tables", type=int, default=20)
    parser.add_argument("builds", nargs="+")
    args = parser.parse_args()
    builds = []
    for word in args.builds:
        folder, _, command = word.partition("=")
        emulator = command.split()
        for program in ["adagifer", "adagifer-check"]:
            if not os.access(os.path.join(folder, program), os.X_OK):
                parser.error(f"{folder} holds no program {program}")
        if emulator and not os.access(emulator[0], os.X_OK):
            parser.error(f"{emulator[0]} is not a program")
        if not emulator and foreign(os.path.join(folder, "adagifer")):
            parser.error(f"{folder}'s programs are not for this machine: name the emulator"
                         f" that runs them, as {folder}=EMULATOR")
        builds.append((folder, emulator))
    if len(builds) < 2:
        parser.error("two builds at least, to compare")

    rng = random.Random(20261222)
    failures = 0
    with tempfile.TemporaryDirectory() as root:
        # Each build's program in a folder of its own, all reading one file.
        programs = []
        data = os.path.join(root, "adagifer.DAT")
        for i, (folder, emulator) in enumerate(builds):
            own = os.path.join(root, str(i))
            os.mkdir(own)
            shutil.copy(os.path.join(folder, "adagifer"), own)
            os.symlink(data, os.path.join(own, "adagifer.DAT"))
            programs.append((emulator + [os.path.join(own, "adagifer")],
                             emulator + [os.path.join(folder, "adagifer-check"), "--table"]))

        def differences(what, seen):
            found = 0
            for (folder, _), other in zip(builds[1:], seen[1:]):
                if other != seen[0]:
                    found += 1
                    print(f"{what}: {folder} differs from {builds[0][0]}:"
                          f" {other!r:.300} against {seen[0]!r:.300}")
            return found

        for n in range(args.files):
            size = n if n < 2 else int(300_000 ** rng.random())
            with open(data, "wb") as f:
                f.write(datafile(rng, size))
            if n % 2:
                os.utime(data, (Y2040, Y2040))
            failures += differences(f"file {n} ({size} bytes)",
                                    runall(programs, data, n < args.tables))
        size = sparse(data)
        failures += differences(f"sparse file ({size} bytes)", runall(programs, data, True))
        os.remove(data)
    print(f"{args.files} files and a sparse one, {args.tables + 1} tables: {failures} differences")
    sys.exit(1 if failures else 0)


main()
