#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""The packages' files held to their modes, owners and dates: every folder
0755, every program 0755, every other file 0644, root the owner of each,
and every file, folder and link dated EPOCH, in each member of a .deb
(the ar headers, the control and the data archives), in each entry of a
ZIP (its extended time field and its Unix field), in each file of an
.rpm (through rpm itself) and in each member of an Arch package (a tar
archive that zstd compresses, which Python's tarfile cannot read).

usage: packages.py EPOCH PACKAGE..."""

import io
import os
import stat
import subprocess
import sys
import tarfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from tally import check, finish  # noqa: E402

# The programs of every package, by the paths that end theirs: Debian's,
# the RPM's, the DOS ZIP's, and the Windows ZIP's under its top folder.
PROGRAMS = ("usr/games/adagifer", "usr/games/adagifer-check", "usr/bin/adagifer",
            "usr/bin/adagifer-check", "BIN/ADAGIFER.EXE", "/adagifer.exe", "/adagifer-check.exe")


def expected(name, mode):
    """The mode the entry name of type mode must have; None for a link."""
    if stat.S_ISLNK(mode):
        return None
    if stat.S_ISDIR(mode) or name.endswith(PROGRAMS):
        return 0o755
    return 0o644


def entry(package, name, mode, mtime, epoch):
    """Checks one entry's mode (with its type bits) and date."""
    want = expected(name, mode)
    if want is not None:
        check(stat.S_IMODE(mode) == want,
              f"{package}: {name} is {stat.S_IMODE(mode):04o}, not {want:04o}")
    check(mtime == epoch, f"{package}: {name} is dated {mtime}, not {epoch}")


def tarball(package, data, epoch):
    """Checks every member of a compressed tar archive held in data."""
    with tarfile.open(fileobj=io.BytesIO(data)) as tar:
        for member in tar.getmembers():
            kind = (stat.S_IFDIR if member.isdir() else stat.S_IFLNK if member.issym()
                    else stat.S_IFREG)
            entry(package, member.name, kind | member.mode, member.mtime, epoch)
            check((member.uid, member.gid, member.uname, member.gname) == (0, 0, "root", "root"),
                  f"{package}: {member.name} is owned by {member.uname}:{member.gname} "
                  f"({member.uid}:{member.gid})")


def deb(package, epoch):
    """A .deb: an ar archive of 60-byte headers, each member padded to an
    even length; its members are files of mode 0644 themselves."""
    with open(package, "rb") as f:
        data = f.read()
    check(data[:8] == b"!<arch>\n", f"{package}: no ar archive")
    at = 8
    while at < len(data):
        header = data[at:at + 60]
        name = header[:16].decode().strip()
        size = int(header[48:58])
        entry(package, name, int(header[40:48], 8), int(header[16:28]), epoch)
        check(header[28:40].split() == [b"0", b"0"], f"{package}: {name} is owned by {header[28:40]}")
        if name.startswith(("control.tar", "data.tar")):
            tarball(f"{package} {name}", data[at + 60:at + 60 + size], epoch)
        at += 60 + size + size % 2


def zipped(package, epoch):
    """A ZIP: the Unix mode in each entry's external attributes, the
    time in its extended time field (0x5455), which the DOS date lacks,
    and root as the owner in its Unix field (0x7875), if it has one:
    version 1, a uid and a gid each after its size."""
    with zipfile.ZipFile(package) as z:
        for info in z.infolist():
            extra, mtime = info.extra, None
            while len(extra) >= 4:
                tag = int.from_bytes(extra[0:2], "little")
                size = int.from_bytes(extra[2:4], "little")
                if tag == 0x5455 and size >= 5 and extra[4] & 1:
                    mtime = int.from_bytes(extra[5:9], "little")
                if tag == 0x7875:
                    check(extra[4:4 + size] == bytes([1, 4, 0, 0, 0, 0, 4, 0, 0, 0, 0]),
                          f"{package}: {info.filename} is owned by {extra[4:4 + size].hex()}")
                extra = extra[4 + size:]
            entry(package, info.filename, info.external_attr >> 16, mtime, epoch)


def rpm(package, epoch):
    """An .rpm, as rpm reads it: each file's mode, date and name."""
    out = subprocess.run(["rpm", "-qp", "--queryformat",
                          "[%{FILEMODES} %{FILEMTIMES} %{FILEUSERNAME}:%{FILEGROUPNAME} "
                          "%{FILENAMES}\n]", package],
                         capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        mode, mtime, owner, name = line.split(" ", 3)
        entry(package, name, int(mode) & 0xFFFF, int(mtime), epoch)
        check(owner == "root:root", f"{package}: {name} is owned by {owner}")


def arch(package, epoch):
    """An Arch package, unpacked by zstd."""
    data = subprocess.run(["zstd", "-dc", package], capture_output=True, check=True).stdout
    tarball(package, data, epoch)


def main():
    epoch = int(sys.argv[1])
    for package in sys.argv[2:]:
        if package.endswith(".deb"):
            deb(package, epoch)
        elif package.endswith(".zip"):
            zipped(package, epoch)
        elif package.endswith(".rpm"):
            rpm(package, epoch)
        elif package.endswith(".pkg.tar.zst"):
            arch(package, epoch)
        else:
            check(False, f"{package}: not a .deb, a ZIP, an .rpm or an Arch package")
    finish("packages")


if __name__ == "__main__":
    main()
