#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""The Arch package, built by makepkg from the PKGBUILD and the source
archive of its version in FOLDER (the pkgbuild target's arch/), installed
by pacman into a scratch root and removed from it again: Arch's layout,
the programs of the package's version run from there and finding their
collection, the program the small static one on musl, the manual page
naming that layout's files and that version, and nothing left behind.
With OUT, the package is kept there.

makepkg refuses to run as root: it builds as nobody, in a scratch home
and build folder, with Arch's compression and compiler flags, dated by
the archived commit (SOURCE_DATE_EPOCH, which git archive gives every
file of the archive). The scratch folder is seen at one path, /mnt, in a
mount namespace of makepkg's own, since the package's .BUILDINFO names
its build folders: two builds are the same bytes. Debian's pacman has no
Arch database to check the build's dependencies against (makepkg
--nodeps) nor one of what is installed, which the package's .BUILDINFO
lists (read from a pacman that prints nothing). pacman runs as root,
with a configuration, database, cache and log of the scratch root's own.

usage: arch_test.py FOLDER [OUT]"""

import glob
import gzip
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from tally import check, finish  # noqa: E402

# Arch's layout: the programs in /usr/bin with a link to the collection
# beside them, the collection in /usr/share/adagifer, the licence where
# Arch keeps licences.
LAYOUT = {
    "usr/bin/adagifer": "program",
    "usr/bin/adagifer-check": "program",
    "usr/bin/adagifer.DAT": "link ../share/adagifer/adagifer.DAT",
    "usr/share/adagifer/adagifer.DAT": "file",
    "usr/share/licenses/adagifer/LICENSE": "file",
    "usr/share/man/man6/adagifer.6.gz": "file",
    "usr/share/man/man6/adagifer-check.6.gz": "file",
}


def archform(version):
    """The programs' version as pacman writes it, without "-"."""
    return version.replace("-", "")


def run(*command, **options):
    """The finished command, its output as text; a failure ends the test."""
    done = subprocess.run(command, capture_output=True, text=True, **options)
    if done.returncode != 0:
        print(f"{' '.join(command)} ended with {done.returncode}:\n{done.stdout}{done.stderr}")
        check(False, f"{command[0]} failed")
        finish("arch_test")
    return done


def built(folder, archive, scratch):
    """The package makepkg builds as nobody from the PKGBUILD in folder
    and archive, dated by the archive's files."""
    parts = {name: os.path.join(scratch, name) for name in ("src", "home", "work", "out")}
    for path in parts.values():
        os.mkdir(path)
    for path in (os.path.join(folder, "PKGBUILD"), archive):
        shutil.copy(path, parts["src"])
    with tarfile.open(archive) as f:
        epoch = max(member.mtime for member in f.getmembers())
    # Arch compresses its packages with zstd, where Debian's makepkg.conf
    # has gzip, and builds with flags that Debian's leaves out: libstdc++'s
    # assertions and the hardening among them.
    config = os.path.join(scratch, "makepkg.conf")
    with open(config, "w") as f:
        f.write("source /etc/makepkg.conf\nPKGEXT=.pkg.tar.zst\n"
                "CFLAGS='-O2 -pipe -fno-plt -fexceptions -Wp,-D_FORTIFY_SOURCE=2 -Wformat "
                "-Werror=format-security -fstack-clash-protection -fcf-protection'\n"
                "CXXFLAGS=\"$CFLAGS -Wp,-D_GLIBCXX_ASSERTIONS\"\n"
                "LDFLAGS='-Wl,-O1,--sort-common,--as-needed,-z,relro,-z,now'\n")
    for path in parts.values():
        shutil.chown(path, "nobody", "nogroup")
        for name in os.listdir(path):
            shutil.chown(os.path.join(path, name), "nobody", "nogroup")
    seen = {name: os.path.join("/mnt", name) for name in parts}
    env = dict(os.environ, HOME=seen["home"], BUILDDIR=seen["work"], PKGDEST=seen["out"],
               SRCDEST=seen["src"], MAKEPKG_CONF=os.path.join("/mnt", "makepkg.conf"),
               PACMAN="true", SOURCE_DATE_EPOCH=str(epoch))
    run("unshare", "--mount", "sh", "-c",
        'mount --bind "$0" /mnt && cd /mnt/src && exec setpriv --reuid=nobody --regid=nogroup '
        '--clear-groups makepkg --nodeps --noconfirm', scratch, env=env)
    packages = glob.glob(os.path.join(parts["out"], "*.pkg.tar.zst"))
    check(len(packages) == 1, f"makepkg made {packages}")
    return packages[0]


def entries(package):
    """The package's files, each by its path, as kind: program, file, or
    link and its target; and the owners of any not root's."""
    listed = run("bsdtar", "-tvf", package).stdout
    found, owners = {}, []
    for line in listed.splitlines():
        fields = line.split()
        mode, user, group, name = fields[0], fields[2], fields[3], fields[8]
        if (user, group) != ("root", "root"):
            owners.append(f"{name} {user}:{group}")
        if mode.startswith("d") or name.startswith("."):
            continue
        if mode.startswith("l"):
            found[name] = "link " + fields[10]
        else:
            found[name] = "program" if mode == "-rwxr-xr-x" else "file"
    return found, owners


def main():
    folder = os.path.abspath(sys.argv[1])
    with open(os.path.join(folder, "PKGBUILD")) as f:
        version = re.search(r"^pkgver=(.*)$", f.read(), re.M).group(1)
    archive = os.path.join(folder, f"adagifer-{version}.tar.gz")
    if not os.path.exists(archive):
        check(False, f"{folder} holds no {os.path.basename(archive)}")
        finish("arch_test")
    scratch = tempfile.mkdtemp()
    try:
        tested(folder, archive, version, scratch)
    finally:
        shutil.rmtree(scratch)
    finish("arch_test")


def tested(folder, archive, version, scratch):
    """Builds, checks, installs and removes the package of version in the
    folder scratch, kept in the folder named by the second argument."""
    os.chmod(scratch, 0o755)
    package = built(folder, archive, scratch)
    if len(sys.argv) > 2:
        shutil.copy(package, sys.argv[2])
    check(os.path.basename(package) == f"adagifer-{version}-1-{os.uname().machine}.pkg.tar.zst",
          f"the package is {package}")
    found, owners = entries(package)
    check(found == LAYOUT, f"the package holds {found}")
    check(not owners, f"files not root's: {owners}")
    info = run("bsdtar", "-xOf", package, ".PKGINFO").stdout
    for field in (f"pkgver = {version}-1", "license = ISC"):
        check(field in info.splitlines(), f".PKGINFO lacks {field}: {info}")

    root = os.path.join(scratch, "root")
    os.makedirs(os.path.join(root, "var/lib/pacman"))
    config = os.path.join(scratch, "pacman.conf")
    with open(config, "w") as f:
        f.write("[options]\nArchitecture = auto\nSigLevel = Never\nLocalFileSigLevel = Never\n")
    pacman = ["pacman", "--root", root, "--dbpath", os.path.join(root, "var/lib/pacman"),
              "--config", config, "--cachedir", os.path.join(scratch, "cache"),
              "--logfile", os.path.join(scratch, "pacman.log"),
              "--gpgdir", os.path.join(scratch, "gnupg"), "--hookdir", os.path.join(scratch, "hooks")]
    run(*pacman, "-U", "--noconfirm", "--nodeps", "--noscriptlet", "--noprogressbar", package)
    check(run(*pacman, "-Q", "adagifer").stdout.strip() == f"adagifer {version}-1",
          "pacman lost the package")

    # The program, run from elsewhere, finds its collection through the link.
    out = run(os.path.join(root, "usr/bin/adagifer"), cwd="/").stdout
    check(out != "" and not out.startswith("Can't"), f"the installed program printed: {out!r}")
    quiet = run(os.path.join(root, "usr/bin/adagifer-check"), "--quiet",
                os.path.join(root, "usr/bin/adagifer.DAT")).stdout
    check(quiet == "", f"adagifer-check --quiet on the installed collection printed: {quiet}")
    # The programs' version in pacman's form: a "-" before a pre-release
    # dropped.
    said = run(os.path.join(root, "usr/bin/adagifer-check"), "--version").stdout
    check(said.startswith("adagifer-check ") and archform(said.split()[-1]) == version,
          f"adagifer-check --version printed {said!r}, not of {version}")
    program = os.path.join(root, "usr/bin/adagifer")
    kind = run("file", "-b", program).stdout
    check("statically linked" in kind or "static-pie linked" in kind,
          f"the program is not static: {kind}")
    with open(program, "rb") as f:
        check(b"Fatal glibc error" not in f.read(), "the program links glibc")
    size = os.path.getsize(program)
    check(size < 32 << 10, f"the program is {size} bytes, not under 32 KB")
    with gzip.open(os.path.join(root, "usr/share/man/man6/adagifer.6.gz"), "rt") as f:
        page = f.read()
    title = page.splitlines()[1]
    named = re.search(r'"adagifer (\S+)"', title)
    check(named and archform(named.group(1)) == version, f"the manual page is of another version: {title}")
    files = page[page.index(".SH FILES"):page.index(".SH EXAMPLES")]
    for path in ("/usr/bin/adagifer.DAT", "/usr/share/adagifer/adagifer.DAT"):
        check(path in files, f"the manual page's FILES does not name {path}: {files}")
    check("/usr/games" not in files, f"the manual page's FILES names Debian's /usr/games: {files}")

    run(*pacman, "-R", "--noconfirm", "--nodeps", "--noscriptlet", "--noprogressbar", "adagifer")
    left = [os.path.relpath(os.path.join(top, name), root)
            for top, dirs, names in os.walk(root) for name in names]
    left = [path for path in left if not path.startswith("var/lib/pacman/")]
    check(not left, f"pacman -R left files behind: {left}")


if __name__ == "__main__":
    main()
