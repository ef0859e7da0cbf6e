#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""The Arch package, built by makepkg from the PKGBUILD and the source
archive of its version in FOLDER (the pkgbuild target's arch/) as Arch
builds it, installed by pacman into a scratch root and removed from it
again: the PKGBUILD keeps the rules namcap and Arch's packagers hold a
PKGBUILD to, as bash reads it; namcap's rules for ELF files find in the
package's programs only what docs/install.md names, and neither needs a
library; Arch's layout; the programs built with
Arch's flags, LTO among them, and their debug symbols in a package of
their own; the programs of the package's version run from there and
finding their collection, the program the small static one on musl, the
manual page naming that layout's files and that version, and nothing
left behind. The programs' sizes are printed. With OUT, the package is
kept there.

makepkg refuses to run as root: it builds as nobody, in a scratch home
and build folder, with Arch's makepkg.conf (tests/package/makepkg.conf:
its flags, options and compression), its check() run, dated by the
archived commit (SOURCE_DATE_EPOCH, which git archive gives every file
of the archive). The scratch folder is seen at one path, /mnt, in a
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
# beside them, the collection in /usr/share/adagifer, the guides in
# /usr/share/doc/adagifer, the licence where Arch keeps licences.
LAYOUT = {
    "usr/bin/adagifer": "program",
    "usr/bin/adagifer-check": "program",
    "usr/bin/adagifer.DAT": "link ../share/adagifer/adagifer.DAT",
    "usr/share/adagifer/adagifer.DAT": "file",
    "usr/share/doc/adagifer/collections.md": "file",
    "usr/share/doc/adagifer/shells.md": "file",
    "usr/share/licenses/adagifer/LICENSE": "file",
    "usr/share/man/man6/adagifer.6.gz": "file",
    "usr/share/man/man6/adagifer-check.6.gz": "file",
}


# The variables makepkg reads of a PKGBUILD; namcap holds any other a
# PKGBUILD sets to a name begun by "_".
VARIABLES = {"pkgname", "pkgver", "pkgrel", "epoch", "pkgdesc", "arch", "url", "license", "groups",
             "depends", "makedepends", "checkdepends", "optdepends", "provides", "conflicts",
             "replaces", "backup", "options", "install", "changelog", "source", "noextract",
             "validpgpkeys", "md5sums", "sha1sums", "sha224sums", "sha256sums", "sha384sums",
             "sha512sums", "b2sums"}
# base-devel's packages, which every build on Arch has and no PKGBUILD
# names.
BASEDEVEL = {"archlinux-keyring", "autoconf", "automake", "binutils", "bison", "debugedit",
             "fakeroot", "file", "findutils", "flex", "gawk", "gcc", "gettext", "grep", "groff",
             "gzip", "libtool", "m4", "make", "pacman", "patch", "pkgconf", "sed", "sudo",
             "texinfo", "which"}
# What the build needs beyond base-devel: CMake, musl's musl-gcc and
# xxHash's header; and its check, GoogleTest.
MAKEDEPENDS = {"cmake", "musl", "xxhash"}
CHECKDEPENDS = {"gtest"}
# Arch's CXXFLAGS and LTOFLAGS (tests/package/makepkg.conf) that change
# the code, as GCC records them in the debug information of what it
# compiled.
RECORDED = ("-march=x86-64", "-mtune=generic", "-O2", "-fno-plt", "-fstack-clash-protection",
            "-fcf-protection=full", "-fno-omit-frame-pointer", "-mno-omit-leaf-frame-pointer",
            "-flto")

# Where namcap's rules hold ELF files to belong: the folders of programs
# and libraries.
ELFDIRS = ("bin/", "sbin/", "usr/bin/", "usr/sbin/", "lib/", "usr/lib/", "usr/lib32/")
# What those rules find in this package, each finding by its tag and
# file, and nothing else: both programs are static, linked at a fixed
# address, so neither is position-independent, nor has full RELRO, which
# namcap sees only in a dynamic section. docs/install.md names them.
NAMCAP = {(tag, path) for tag in ("elffile-nopie", "elffile-without-relro")
          for path in ("usr/bin/adagifer", "usr/bin/adagifer-check")}

# Prints, NUL-separated, each variable the PKGBUILD given sets (its name,
# its number of values, its values), then an empty field and its
# functions' names.
READ = r"""
before=" $(compgen -v | tr '\n' ' ') "
source "$1" >/dev/null || exit 1
for name in $(compgen -v); do
	[[ $before == *" $name "* || $name == before || $name == PIPESTATUS ]] && continue
	eval 'values=("${'"$name"'[@]}")'
	printf '%s\0%s\0' "$name" "${#values[@]}"
	printf '%s\0' "${values[@]}"
done
printf '\0'
declare -F | cut -d' ' -f3 | tr '\n' '\0'
"""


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
    """The packages makepkg builds as nobody from the PKGBUILD in folder
    and archive, dated by the archive's files: the package and its debug
    symbols' package."""
    parts = {name: os.path.join(scratch, name) for name in ("src", "home", "work", "out")}
    for path in parts.values():
        os.mkdir(path)
    for path in (os.path.join(folder, "PKGBUILD"), archive):
        shutil.copy(path, parts["src"])
    with tarfile.open(archive) as f:
        epoch = max(member.mtime for member in f.getmembers())
    shutil.copy(os.path.join(os.path.dirname(os.path.abspath(__file__)), "makepkg.conf"), scratch)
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
    packages = sorted(glob.glob(os.path.join(parts["out"], "*.pkg.tar.zst")))
    check(len(packages) == 2, f"makepkg made {packages}")
    if len(packages) != 2:
        finish("arch_test")
    return packages


def pkgbuild(path):
    """The variables the PKGBUILD at path sets, as bash reads it, each by
    its name as a list of its values, and its functions' names."""
    fields = run("env", "-i", "bash", "--norc", "--noprofile", "-c", READ, "-", path).stdout.split("\0")
    variables = {}
    while fields[0]:
        name, count = fields[0], int(fields[1])
        variables[name] = fields[2:2 + count]
        fields = fields[2 + count:]
    return variables, [name for name in fields[1:] if name]


def rules(path):
    """The PKGBUILD at path keeps what namcap and Arch's packaging
    guidelines ask of one, as far as its text and bash's reading of it
    show: names and versions of makepkg's forms, a description, a home
    page, SPDX licences, the architecture Arch ships, dependencies without
    base-devel's packages and with what the build needs, a checksum for
    each source, no variable of its own but begun by "_", the functions
    of a build, a maintainer, and no hard-coded paths or architecture."""
    variables, functions = pkgbuild(path)
    with open(path) as f:
        text = f.read()
    one = {name: values[0] if len(values) == 1 else None for name, values in variables.items()}
    name, version = one.get("pkgname") or "", one.get("pkgver") or ""
    depends = {field: set(variables.get(field, [])) for field in ("depends", "makedepends", "checkdepends")}
    sums = variables.get("sha256sums", [])
    quoted = all(line[:m.start()].count('"') % 2 == 1 for line in text.splitlines()
                 for m in re.finditer(r"\$\{?(pkgdir|srcdir)\b", line))
    for ok, what in (
            (re.fullmatch(r"[a-z0-9@_+][a-z0-9@._+-]*", name), "pkgname is lower case, of makepkg's characters"),
            (re.fullmatch(r"[0-9][A-Za-z0-9._]*", version), "pkgver is of letters, digits, . and _ alone"),
            (re.fullmatch(r"[1-9][0-9]*(\.[0-9]+)?", one.get("pkgrel") or ""), "pkgrel is a number above 0"),
            (0 < len(one.get("pkgdesc") or "") <= 80 and name not in one["pkgdesc"].lower(),
             "pkgdesc is set, at most 80 characters, and does not name the package"),
            ((one.get("url") or "").startswith("https://"), "url is set, to an https:// address"),
            (variables.get("license") == ["ISC"], "license is the SPDX identifier ISC"),
            (variables.get("arch") == ["x86_64"], "arch is x86_64, the one architecture Arch ships"),
            (not (BASEDEVEL & (depends["makedepends"] | depends["checkdepends"] | depends["depends"])),
             "no dependency is a package of base-devel"),
            (depends["makedepends"] == MAKEDEPENDS and depends["checkdepends"] == CHECKDEPENDS,
             f"makedepends is {sorted(MAKEDEPENDS)} and checkdepends {sorted(CHECKDEPENDS)}"),
            (not depends["depends"], "depends is empty: the programs are static"),
            (len(sums) == len(variables.get("source", [])) and
             all(re.fullmatch(r"[0-9a-f]{64}", s) for s in sums), "every source has its SHA-256"),
            (not [v for v in variables if v not in VARIABLES and not v.startswith("_")],
             "every other variable's name begins with _"),
            ({"build", "check", "package"} <= set(functions) and
             not [f for f in functions if f not in ("prepare", "pkgver", "build", "check", "package")
                  and not f.startswith("_")], "build, check and package are its functions"),
            (re.search(r"^# Maintainer: [^<>]+ <[^<>@]+@[^<>]+>$", text, re.M), "a maintainer is named"),
            ("startdir" not in text, "$startdir is not used"),
            (quoted, "$pkgdir and $srcdir are inside double quotes"),
            (len(re.findall(r"x86_64", text)) == 1, "the architecture is named in arch alone")):
        check(bool(ok), f"PKGBUILD: not so: {what}: {variables}, functions {functions}")


def flagged(debug, scratch):
    """The debug symbols' package holds both programs' symbols, their own
    sources compiled with Arch's flags, linked through LTO."""
    unpacked = os.path.join(scratch, "debug")
    os.mkdir(unpacked)
    run("bsdtar", "-xf", debug, "-C", unpacked)
    for program in ("adagifer", "adagifer-check"):
        symbols = os.path.join(unpacked, "usr/lib/debug/usr/bin", program + ".debug")
        if not os.path.exists(symbols):
            check(False, f"{debug} holds no symbols of {program}")
            continue
        info = run("readelf", "--debug-dump=info", symbols).stdout
        producers = set(re.findall(r"DW_AT_producer\s*:.*?: (GNU (?:C\+\+|GIMPLE).*)", info))
        ours = [p for p in producers if p.startswith("GNU C++")]
        check(ours and all(set(RECORDED) <= set(p.split()) for p in ours),
              f"{program}: compiled without some of {RECORDED}: {sorted(producers)}")
        check(any(p.startswith("GNU GIMPLE") for p in producers), f"{program}: not linked through LTO")


def namcapped(root, found):
    """What namcap's rules for a package's ELF files find in the package's
    files (found) installed under root, as its tags with each file: ELF
    files outside the folders of programs and libraries, text
    relocations, an executable stack, no RELRO bound at load, symbols
    left in, no position independence (a shared object's type and a
    dynamic section's DEBUG entry); and the ELF files that need a library
    or an interpreter, which an empty depends does not give."""
    findings, dynamic = set(), []
    for path, kind in found.items():
        with open(os.path.join(root, path), "rb") as f:
            if kind.startswith("link") or f.read(4) != b"\x7fELF":
                continue
        text = run("readelf", "-hlSdW", os.path.join(root, path)).stdout
        segments = {}
        for line in text.splitlines():
            fields = line.split()
            if len(fields) >= 8 and fields[1].startswith("0x") and fields[0].isupper():
                segments[fields[0]] = "".join(fields[6:-1])
        elftype = re.search(r"^\s+Type:\s+(\w+)", text, re.M).group(1)
        for tag, hit in (
                ("elffile-not-in-allowed-dirs", not path.startswith(ELFDIRS)),
                ("elffile-with-textrel", "(TEXTREL)" in text),
                ("elffile-with-execstack", "E" in segments.get("GNU_STACK", "")),
                ("elffile-without-relro", "GNU_RELRO" not in segments or
                 not re.search(r"\(BIND_NOW\)|\(FLAGS\)\s+.*\bBIND_NOW", text)),
                ("elffile-unstripped", re.search(r"\]\s+\.symtab\s", text)),
                ("elffile-nopie", elftype != "DYN" or "(DEBUG)" not in text)):
            if hit:
                findings.add((tag, path))
        if "INTERP" in segments or "(NEEDED)" in text:
            dynamic.append(path)
    return findings, dynamic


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
    rules(os.path.join(folder, "PKGBUILD"))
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
    package, debug = built(folder, archive, scratch)
    if len(sys.argv) > 2:
        shutil.copy(package, sys.argv[2])
    machine = os.uname().machine
    check(os.path.basename(package) == f"adagifer-{version}-1-{machine}.pkg.tar.zst",
          f"the package is {package}")
    check(os.path.basename(debug) == f"adagifer-debug-{version}-1-{machine}.pkg.tar.zst",
          f"the debug symbols' package is {debug}")
    flagged(debug, scratch)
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
    print(f"built with Arch's flags: adagifer {size:,} bytes, adagifer-check "
          f"{os.path.getsize(os.path.join(root, 'usr/bin/adagifer-check')):,} bytes")
    with gzip.open(os.path.join(root, "usr/share/man/man6/adagifer.6.gz"), "rt") as f:
        page = f.read()
    title = page.splitlines()[1]
    named = re.search(r'"adagifer (\S+)"', title)
    check(named and archform(named.group(1)) == version, f"the manual page is of another version: {title}")
    files = page[page.index(".SH FILES"):page.index(".SH EXAMPLES")]
    for path in ("/usr/bin/adagifer.DAT", "/usr/share/adagifer/adagifer.DAT"):
        check(path in files, f"the manual page's FILES does not name {path}: {files}")
    check("/usr/games" not in files, f"the manual page's FILES names Debian's /usr/games: {files}")

    findings, dynamic = namcapped(root, found)
    check(findings == NAMCAP, f"namcap's rules for ELF files find {sorted(findings)}, not {sorted(NAMCAP)}")
    check(not dynamic, f"depends is empty, but these need a library or an interpreter: {dynamic}")
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../docs/install.md")) as f:
        guide = f.read()
    unsaid = sorted({tag for tag, _ in NAMCAP if f"`{tag}`" not in guide})
    check(not unsaid, f"docs/install.md does not name what namcap finds: {unsaid}")

    run(*pacman, "-R", "--noconfirm", "--nodeps", "--noscriptlet", "--noprogressbar", "adagifer")
    left = [os.path.relpath(os.path.join(top, name), root)
            for top, dirs, names in os.walk(root) for name in names]
    left = [path for path in left if not path.startswith("var/lib/pacman/")]
    check(not left, f"pacman -R left files behind: {left}")


if __name__ == "__main__":
    main()
