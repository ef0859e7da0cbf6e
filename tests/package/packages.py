#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""The packages held to what they must be, each by the check named
first: ctest runs them in every build that makes a package, once the
check pack has packed it, and CI runs dates on the packages built
twice. A PACKAGE may be a pattern, which must match one file.

- dates EPOCH PACKAGE...: every folder 0755, every program 0755, every
  other file 0644, root the owner of each, and every file, folder and
  link dated EPOCH, in each member of a .deb (the ar headers, the
  control and the data archives), in each entry of a ZIP (its extended
  time field and its Unix field), in each file of an .rpm (through rpm
  itself) and in each member of an Arch package (a tar archive that zstd
  compresses, which Python's tarfile cannot read);
- layout PACKAGE: its files as its format's layout, written here, gives
  them: the .deb's with their modes, owners and links, the RPM's, the
  Windows ZIP's in its one folder, the DOS ZIP's;
- texts PACKAGE: every text of a ZIP ends its lines with CR LF;
- named DOCUMENT PACKAGE...: the document names each package's file;
- lintian PACKAGE: lintian finds no error or warning in a .deb but those
  its overrides give a reason for;
- reasons PACKAGE: what a .deb's lintian overrides give as the reason
  its programs are static holds for what it holds: the program static,
  linked with the C library named (glibc's static code names itself),
  and stripped, under the size named;
- machine PACKAGE: a .deb's programs are for the architecture it names,
  as readelf reads them: the class, the byte order and the machine, and
  on ARM the latest code the architecture's oldest processor runs;
- runs PACKAGE [EMULATOR...]: the programs of a .deb or of the Windows
  ZIP, unpacked, run from the top folder and find their collection;
- changelog PACKAGE CHANGELOG: the package's changelog is CHANGELOG,
  the one configure wrote, every line of it: the .deb's changelog.gz
  unpacked, and the RPM's as rpm shows it, with "%%" read as "%";
- licence PACKAGE: the RPM marks its licence file as the licence, ISC;
- requires PACKAGE: the RPM asks nothing of a distribution but rpm's own
  features, so that one serves them all;
- rpmlint RPMLINTRC PACKAGE: rpmlint finds nothing in the RPM but what
  RPMLINTRC gives a reason for;
- install PACKAGE: the RPM, installed into a scratch root, runs from
  there, rpm -V finds nothing changed, and removed, it leaves nothing;
  moved by --prefix, its relative link still finds the collection, for
  a user who is not root as well (as root only, ending with 77
  otherwise: rpm installs as root);
- pack CPACK FOLDER PATTERN GENERATOR...: the build in FOLDER packed by
  CPACK with each generator in turn, under a umask of 077 (installed,
  the package must still serve every user), once the packages of an
  earlier run that PATTERN matches are gone.

usage: packages.py CHECK ARGUMENT..."""

import glob
import gzip
import io
import os
import re
import stat
import subprocess
import sys
import tarfile
import tempfile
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


def dates(epoch, *packages):
    """Every package's modes, owners and dates, by its format."""
    for package in packages:
        if package.endswith(".deb"):
            deb(package, int(epoch))
        elif package.endswith(".zip"):
            zipped(package, int(epoch))
        elif package.endswith(".rpm"):
            rpm(package, int(epoch))
        elif package.endswith(".pkg.tar.zst"):
            arch(package, int(epoch))
        else:
            check(False, f"{package}: not a .deb, a ZIP, an .rpm or an Arch package")


# The Debian package's files, in every architecture's package: as
# dpkg-deb -c lists them, their modes, owners, paths and links.
DEBIAN = """\
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/games/
-rwxr-xr-x root/root ./usr/games/adagifer
-rwxr-xr-x root/root ./usr/games/adagifer-check
lrwxrwxrwx root/root ./usr/games/adagifer.DAT -> ../share/games/adagifer/adagifer.DAT
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/adagifer/
-rw-r--r-- root/root ./usr/share/doc/adagifer/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/adagifer/collections.md.gz
-rw-r--r-- root/root ./usr/share/doc/adagifer/copyright
-rw-r--r-- root/root ./usr/share/doc/adagifer/shells.md.gz
drwxr-xr-x root/root ./usr/share/games/
drwxr-xr-x root/root ./usr/share/games/adagifer/
-rw-r--r-- root/root ./usr/share/games/adagifer/adagifer.DAT
drwxr-xr-x root/root ./usr/share/lintian/
drwxr-xr-x root/root ./usr/share/lintian/overrides/
-rw-r--r-- root/root ./usr/share/lintian/overrides/adagifer
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man6/
-rw-r--r-- root/root ./usr/share/man/man6/adagifer-check.6.gz
-rw-r--r-- root/root ./usr/share/man/man6/adagifer.6.gz
"""

# The RPM's files, as rpm -qpl lists them.
RPM = """\
/usr/bin/adagifer
/usr/bin/adagifer-check
/usr/bin/adagifer.DAT
/usr/share/adagifer
/usr/share/adagifer/adagifer.DAT
/usr/share/doc/adagifer
/usr/share/doc/adagifer/collections.md
/usr/share/doc/adagifer/shells.md
/usr/share/licenses/adagifer
/usr/share/licenses/adagifer/LICENSE
/usr/share/man/man6/adagifer-check.6.gz
/usr/share/man/man6/adagifer.6.gz
"""

# The files of the Windows ZIP's one folder, and of the DOS ZIP.
WINDOWS = ("LICENSE.txt", "README.txt", "adagifer-check.exe", "adagifer.DAT", "adagifer.exe")
DOS = ("APPINFO/ADAGIFER.LSM", "BIN/ADAGIFER.DAT", "BIN/ADAGIFER.EXE", "DOC/ADAGIFER/LICENSE.TXT",
       "DOC/ADAGIFER/README.TXT")

# What readelf -h -A says of the programs of each architecture's
# package: the class, with the byte order where it differs between the
# architectures of that class, and the machine, with the oldest code the
# architecture's processors run on ARM: armhf's build is ARMv6 at the
# latest (the ARM1176, which has no Thumb-2), armel's ARMv5TE.
MACHINES = {
    "amd64": ("ELF64.*little endian", "Advanced Micro Devices X86-64"),
    "arm64": ("ELF64.*little endian", "AArch64"),
    "armhf": ("ELF32", r"ARM.*Tag_CPU_arch: v[4-6]K?Z?[TEJ]*\s"),
    "armel": ("ELF32", r"ARM.*Tag_CPU_arch: v[45]T?E?J?\s"),
    "i386": ("ELF32", "Intel 80386"),
    "riscv64": ("ELF64.*little endian", "RISC-V"),
    "ppc64el": ("ELF64.*little endian", "PowerPC64"),
    "mips64el": ("ELF64.*little endian", "MIPS R3000"),
    "mipsel": ("ELF32.*little endian", "MIPS R3000"),
}


def one(pattern):
    """The one file that pattern matches; a check fails where there is
    none, or more."""
    found = glob.glob(pattern)
    check(len(found) == 1, f"{pattern} matches {found or 'no file'}, not one package")
    if len(found) != 1:
        finish("packages")
    return found[0]


def output(*command, **options):
    """What command writes to standard output, or where it fails, its
    words and standard error shown as the check's failure."""
    done = subprocess.run(command, capture_output=True, text=True, **options)
    check(done.returncode == 0, f"{' '.join(command)} ended with {done.returncode}:\n"
          f"{done.stdout}{done.stderr}")
    return done.stdout


def unpacked(package, folder):
    """The files of a .deb or a ZIP, unpacked into folder."""
    if package.endswith(".deb"):
        output("dpkg-deb", "-x", package, folder)
    else:
        with zipfile.ZipFile(package) as z:
            z.extractall(folder)
            # ZipFile keeps no modes: a program runs only where it may.
            for info in z.infolist():
                os.chmod(os.path.join(folder, info.filename), info.external_attr >> 16 or 0o644)
    return folder


def ran(command, what):
    """Checks that command, a program of a package (with its emulator),
    prints an entry when started from the top folder."""
    out = subprocess.run(command, cwd="/", capture_output=True, text=True).stdout
    check(out != "" and not out.startswith("Can't"), f"{what} printed: {out!r}")


def layout(pattern):
    """The package's files against its format's layout."""
    package = one(pattern)
    name = os.path.basename(package)
    if package.endswith(".deb"):
        listed = sorted((fields[0], fields[1], *fields[5:]) for fields in
                        (line.split() for line in output("dpkg-deb", "-c", package).splitlines()))
        want = sorted(tuple(line.split()) for line in DEBIAN.splitlines())
    elif package.endswith(".rpm"):
        listed, want = output("rpm", "-qpl", package).splitlines(), RPM.splitlines()
    elif name == "ADAGIFER.zip":
        with zipfile.ZipFile(package) as z:
            listed = sorted(n for n in z.namelist() if not n.endswith("/"))
        want = sorted(DOS)
    else:
        top = name.removesuffix(".zip") + "/"
        with zipfile.ZipFile(package) as z:
            listed = sorted(n.removeprefix(top) if n.startswith(top) else "../" + n
                            for n in z.namelist())
        want = sorted(WINDOWS)
    missing = [w for w in want if w not in listed]
    more = [f for f in listed if f not in want]
    check(not missing and not more, f"{name} lacks {missing} and holds {more} besides its layout")


def texts(pattern):
    """Every text of a ZIP ends each line with CR LF."""
    package = one(pattern)
    with zipfile.ZipFile(package) as z:
        for name in z.namelist():
            if name.lower().endswith((".txt", ".lsm")):
                lines = z.read(name).split(b"\n")
                bare = [n for n, line in enumerate(lines[:-1], 1) if not line.endswith(b"\r")]
                check(not bare and lines[-1] == b"",
                      f"{name} in {package}: lines without CR LF: {bare or 'the last'}")


def named(document, *packages):
    """The document names each package's file in a comment of its own."""
    with open(document, encoding="utf-8") as f:
        text = f.read()
    for pattern in packages:
        name = os.path.basename(one(pattern))
        check(f"# {name}" in text, f"{document} does not name {name}")


def lintian(pattern):
    """lintian on a .deb: no error and no warning but those overridden."""
    print(output("lintian", "--allow-root", "--fail-on", "error,warning", "--display-level",
                 ">=warning", one(pattern)), end="")


def reasons(pattern):
    """A .deb's overrides' reasons held to its program."""
    package = one(pattern)
    with tempfile.TemporaryDirectory() as folder:
        unpacked(package, folder)
        with open(os.path.join(folder, "usr/share/lintian/overrides/adagifer")) as f:
            text = " ".join(line[1:].strip() for line in f if line.startswith("#"))
        m = re.search(r"linked statically with ([a-z]+), the program is under ([0-9]+) ([KM])B", text)
        check(m is not None, f"{package}'s overrides give no C library and size: {text}")
        if m is None:
            return
        program = os.path.join(folder, "usr/games/adagifer")
        with open(program, "rb") as f:
            found = "glibc" if b"Fatal glibc error" in f.read() else "musl"
        check(m.group(1) == found, f"{package}'s overrides say {m.group(1)}, its program links {found}")
        bound = int(m.group(2)) << (10 if m.group(3) == "K" else 20)
        size = os.path.getsize(program)
        check(size < bound, f"{package}'s program is {size} bytes, not under {bound}")
        check("INTERP" not in output("readelf", "-l", program), f"{package}'s program is not static")


def machine(pattern):
    """A .deb's programs for the architecture it names."""
    package = one(pattern)
    arch = output("dpkg-deb", "-f", package, "Architecture").strip()
    check(arch in MACHINES, f"{package} is for {arch}, of no machine known here")
    if arch not in MACHINES:
        return
    cls, cpu = MACHINES[arch]
    with tempfile.TemporaryDirectory() as folder:
        unpacked(package, folder)
        for program in ("adagifer", "adagifer-check"):
            said = output("readelf", "-h", "-A", os.path.join(folder, "usr/games", program))
            check(re.search(rf"Class:\s*{cls}.*Machine:\s*{cpu}", said, re.S) is not None,
                  f"{program} in {package} is not for {arch}:\n{said}")


def runs(pattern, *emulator):
    """The programs of a .deb or of the Windows ZIP, unpacked, run under
    emulator where one is given: the program prints an entry, and on
    Linux the check passes its collection."""
    package = one(pattern)
    with tempfile.TemporaryDirectory() as folder:
        unpacked(package, folder)
        if package.endswith(".deb"):
            games = os.path.join(folder, "usr/games")
            ran([*emulator, os.path.join(games, "adagifer")], f"adagifer of {package}")
            output(*emulator, os.path.join(games, "adagifer-check"), "--quiet",
                   os.path.join(games, "adagifer.DAT"), cwd="/")
        else:
            top = os.path.join(folder, os.path.basename(package).removesuffix(".zip"))
            ran([*emulator, os.path.join(top, "adagifer.exe")], f"adagifer.exe of {package}")


def changelog(pattern, written):
    """The package's changelog against the one configure wrote."""
    package = one(pattern)
    with open(written, encoding="utf-8") as f:
        want = f.read()
    if package.endswith(".deb"):
        with tempfile.TemporaryDirectory() as folder:
            unpacked(package, folder)
            with gzip.open(os.path.join(folder, "usr/share/doc/adagifer/changelog.gz"), "rt",
                           encoding="utf-8") as f:
                held = f.read()
    else:
        # rpm ends every entry with a blank line, the last one too.
        held = output("rpm", "-qp", "--changelog", package).removesuffix("\n")
        want = want.replace("%%", "%")
    lost = [line for line in want.splitlines() if line not in held.splitlines()]
    check(held == want, f"{package}'s changelog is not {written}; it lacks {lost}")


def licence(pattern):
    """The RPM's licence: its file marked, and named ISC."""
    package = one(pattern)
    marked = output("rpm", "-qpL", package).strip()
    check(marked == "/usr/share/licenses/adagifer/LICENSE", f"{package} marks as its licence: {marked}")
    name = output("rpm", "-qp", "--qf", "%{LICENSE}", package)
    check(name == "ISC", f"{package} names its licence {name}")


def requires(pattern):
    """The RPM requires rpm's own features alone."""
    package = one(pattern)
    needs = [n for n in output("rpm", "-qpR", package).splitlines() if not n.startswith("rpmlib(")]
    check(not needs, f"{package} requires: {needs}")


def rpmlint(rpmlintrc, pattern):
    """rpmlint on the RPM with its findings' reasons: it ends with 0 on
    warnings, so its tally says what was left."""
    said = output("rpmlint", "-r", rpmlintrc, one(pattern))
    check(" 0 errors, 0 warnings" in said, said)


def install(pattern):
    """The RPM installed, run, verified and removed in a scratch root,
    at its own prefix and moved to /opt."""
    package = one(pattern)
    if os.geteuid() != 0:
        print(f"skipped: rpm installs {package} as root only")
        sys.exit(77)
    nobody = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
    with tempfile.TemporaryDirectory() as root:
        # The moved package is run by nobody, who must reach it.
        os.chmod(root, 0o755)
        for prefix, runner in (("/usr", []), ("/opt", nobody)):
            moved = [] if prefix == "/usr" else ["--prefix", prefix]
            output("rpm", "-i", "--root", root, "--nodeps", *moved, package)
            bindir = os.path.join(root, prefix.lstrip("/"), "bin")
            ran([*runner, os.path.join(bindir, "adagifer")], f"adagifer in {prefix}")
            output(os.path.join(bindir, "adagifer-check"), "--quiet", os.path.join(bindir, "adagifer.DAT"))
            installed = output("rpm", "-q", "--root", root, "adagifer").strip()
            check(installed == os.path.basename(package).removesuffix(".rpm"),
                  f"rpm lost the package: {installed}")
            output("rpm", "-V", "--root", root, "adagifer")
            output("rpm", "-e", "--root", root, "adagifer")
            left = [os.path.join(d, f) for d, _, files in os.walk(os.path.join(root, prefix.lstrip("/")))
                    for f in files]
            check(not left, f"rpm -e left files behind in {prefix}: {left}")


def pack(cpack, folder, pattern, *generators):
    """The packages of the build in folder, packed by cpack with each
    generator in turn under a umask of 077, once those of an earlier run
    that pattern matches are gone."""
    for old in glob.glob(os.path.join(folder, pattern)):
        os.remove(old)
    os.umask(0o077)
    for generator in generators:
        # cpack names on the error stream the input it wrote for the
        # generator's tool: shown on failure.
        output(cpack, "-G", generator, cwd=folder)


CHECKS = {"dates": dates, "layout": layout, "texts": texts, "named": named, "changelog": changelog, "lintian": lintian,
          "reasons": reasons, "machine": machine, "runs": runs, "licence": licence,
          "requires": requires, "rpmlint": rpmlint, "install": install, "pack": pack}


def main():
    name = sys.argv[1]
    CHECKS[name](*sys.argv[2:])
    finish(f"packages {name}")


if __name__ == "__main__":
    main()
