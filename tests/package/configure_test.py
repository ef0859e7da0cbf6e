#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""What the build refuses rather than let into the packages: at
configure, an ADAGIFER_MAINTAINER not of the form "Name <address>" or
holding a character that one of the packages' formats cannot carry, an
ADAGIFER_URL that is no http or https address of plain characters, and
a CHANGELOG.md in a form the packages' changelogs have no place for
(another kind of heading or list item, a byte that is not UTF-8, a day
of no calendar, a section without items, an Unreleased section below a
release) or at odds with the version (a release's version that is not the newest release's, a
version between releases that is not past it), each named by its line
by packaging/changelog.py, which configure runs; and in the target
pkgbuild, sources whose last commit is not what the Arch package's
version names; and, of what pkgbuild wrote into the build, configure
keeps only the PKGBUILD and archive of the build's version. The values
they take come through as they were written,
and CHANGELOG.md's shapes become both changelogs as written here by
hand.

usage: configure_test.py SOURCE"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from tally import check, finish  # noqa: E402

# Each maintainer, and whether configure takes it.
MAINTAINERS = (
    ("The adagifer developers <maintainers@adagifer.invalid>", True),
    ("Zoë O'Brien <zoe@example.org>", True),
    ("李小龙 <li@example.org>", True),
    ("", False),
    ("Ann Smith", False),
    (" <ann@example.org>", False),
    ("Ann Smith <>", False),
    ("Ann Smith <ann example.org>", False),
    ('Zoë "Z" O\'Brien <zoe@example.org>', False),
    ("Ann \\ Smith <ann@example.org>", False),
    ("Ann; Bob <ab@example.org>", False),
    ("Ann 100% Smith <ann@example.org>", False),
    ("Ann\nSmith <ann@example.org>", False),
)

HEAD = "# Changelog\n\n"
RELEASE = "## 1.0.0 — 2026-12-22\n\n- The first release.\n"

# Each CHANGELOG.md with the version configure gives (a byte that is not
# UTF-8 as Python's surrogateescape holds it), and what configure
# says of it: the words its message holds (with the line's number), or,
# where it takes it, the lines Debian's changelog holds and those it
# does not.
CHANGELOGS = (
    (HEAD + "## 1.1.0 — 2026-12-24\n\n- Names the `<item>` tag.\n\n" + RELEASE, "1.1.0",
     None, ["  * Names the <item> tag.", "  * The first release."], []),
    (HEAD + "## 1.1.0 — 2028-02-29\n- One.\n## 1.0.0 — 2000-02-29\n- Two.\n", "1.1.0",
     None, ["adagifer (1.1.0) unstable; urgency=medium", "  * One.",
            " -- A <a@example.org>  Tue, 29 Feb 2028 12:00:00 +0000", "  * Two.",
            " -- A <a@example.org>  Tue, 29 Feb 2000 12:00:00 +0000"], []),
    (HEAD + "## Unreleased\n\n- Soon.\n\n" + RELEASE, "1.1.0~dev", None,
     ["adagifer (1.1.0~dev) UNRELEASED; urgency=medium", "  * Soon.", "  * The first release."],
     ["adagifer (1.0.0) UNRELEASED; urgency=medium"]),
    (HEAD + "## Unreleased\n\n- Soon.\n\n" + RELEASE, "1.0.0", ":3:", "changes since 1.0.0", None),
    (HEAD + "## Unreleased\n\n- Soon.\n\n" + RELEASE, "0.9.0~dev", ":3:", "changes since 1.0.0", None),
    (HEAD + RELEASE, "1.1.0", ":3:", "the newest release is 1.0.0", None),
    (HEAD + RELEASE, "1.0.0~dev", ":3:", "the newest release is 1.0.0", None),
    (HEAD + "## Unreleased\n\n" + RELEASE, "1.1.0~dev", ":3:", "no items", None),
    (HEAD + RELEASE + "\n## Unreleased\n\n- Late.\n", "1.0.0", ":7:", "not the first", None),
    (HEAD + "## 1.2.3 — 2026-02-29\n\n- A.\n", "1.2.3", ":3:", "no day of the calendar", None),
    (HEAD + "## 1.2.3 — 2100-02-29\n\n- A.\n", "1.2.3", ":3:", "no day of the calendar", None),
    (HEAD + "## 1.2.3 — 2027-13-08\n\n- A.\n", "1.2.3", ":3:", "no day of the calendar", None),
    (HEAD + "## 1.2.3 — 2027-04-31\n\n- A.\n", "1.2.3", ":3:", "no day of the calendar", None),
    (HEAD + "## 1.2.3 — 2027-4-30\n\n- A.\n", "1.2.3", ":3:", "not a date", None),
    (HEAD + "## 1.1.0 — 2026-12-24\n\n" + RELEASE, "1.1.0", ":3:", "no items", None),
    (HEAD + "## 1.1.0 — 2026-12-24\n\n### Added\n\n- A.\n\n" + RELEASE, "1.1.0", ":5:", "heading", None),
    (HEAD + "## 1.1.7 - 2026-12-23\n\n- A.\n\n" + RELEASE, "1.0.0", ":3:", "heading", None),
    (HEAD + "## 1.1.0 — 2026-12-24\n\n* A.\n\n" + RELEASE, "1.1.0", ":5:", "list item", None),
    (HEAD + "## 1.1.0 — 2026-12-24\n\n- A.\n  - B.\n\n" + RELEASE, "1.1.0", ":6:", "list item", None),
    (HEAD + "## 1.1.0 — 2026-12-24\n\n- A.\n  * B.\n\n" + RELEASE, "1.1.0", ":6:", "list item", None),
    (HEAD + "## 1.1.0 — 2026-12-24\n\n- A\n  caf\udce9.\n\n" + RELEASE, "1.1.0", ":6:", "not UTF-8", None),
)

# Each home page, and whether configure takes it.
URLS = (
    ("https://adagifer.invalid/", True),
    ("http://example.org:8080/a_b~c/d-e.html", True),
    ("https://example.org", True),
    ("", False),
    ("example.org", False),
    ("ftp://example.org/", False),
    ("https://example.org/a b", False),
    ("https://example.org/'x'", False),
    ("https://example.org/100%", False),
    ("https://example.org/a;b", False),
)

# CHANGELOG.md in the shapes it has (an Unreleased section, items that go
# on over indented lines, a paragraph of its own, backticks, "%", a
# letter of two bytes, CR LF line ends, a "#" where a line would wrap,
# lines of blanks between items and paragraphs, as Markdown's blank lines),
# each with Debian's changelog and the RPM's that it makes, whole: items
# wrapped under 80 columns, counted in bytes, "%" doubled for rpmbuild,
# and no line of the RPM's begun by "#", which rpmbuild would drop as a
# comment.
SHAPES = (
    (HEAD + "## Unreleased\n\n- Soon, `ulimit -v`.\n\n## 1.2.0 — 2026-12-26\n\n"
     "- adagifer-check reads a file of more than two chunks (now 1 MiB each)\n"
     "  a chunk ahead, `ulimit -v`, 100% of it.\n"
     "- Two.\n\n## 1.0.0 — 2026-12-22\n\nThe first release.\n\n- `adagifer` prints one entry.\n",
     "1.3.0~dev",
     "adagifer (1.3.0~dev) UNRELEASED; urgency=medium\n\n"
     "  * Soon, ulimit -v.\n\n"
     " -- A <a@example.org>  Sat, 26 Dec 2026 12:00:00 +0000\n\n"
     "adagifer (1.2.0) unstable; urgency=medium\n\n"
     "  * adagifer-check reads a file of more than two chunks (now 1 MiB each) a\n"
     "    chunk ahead, ulimit -v, 100% of it.\n"
     "  * Two.\n\n"
     " -- A <a@example.org>  Sat, 26 Dec 2026 12:00:00 +0000\n\n"
     "adagifer (1.0.0) unstable; urgency=medium\n\n"
     "  * The first release.\n"
     "  * adagifer prints one entry.\n\n"
     " -- A <a@example.org>  Tue, 22 Dec 2026 12:00:00 +0000\n",
     "* Sat Dec 26 2026 A <a@example.org> - 1.3.0~dev-1\n"
     "- Soon, ulimit -v.\n\n"
     "* Sat Dec 26 2026 A <a@example.org> - 1.2.0-1\n"
     "- adagifer-check reads a file of more than two chunks (now 1 MiB each) a chunk\n"
     "  ahead, ulimit -v, 100%% of it.\n"
     "- Two.\n\n"
     "* Tue Dec 22 2026 A <a@example.org> - 1.0.0-1\n"
     "- The first release.\n"
     "- adagifer prints one entry.\n"),
    (HEAD.replace("\n", "\r\n") + "## 1.0.0 — 2026-12-22\r\n\r\n- " + "a" * 68 + " Müller\r\n",
     "1.0.0",
     "adagifer (1.0.0) unstable; urgency=medium\n\n"
     "  * " + "a" * 68 + "\n    Müller\n\n"
     " -- A <a@example.org>  Tue, 22 Dec 2026 12:00:00 +0000\n",
     "* Tue Dec 22 2026 A <a@example.org> - 1.0.0-1\n"
     "- " + "a" * 68 + " Müller\n"),
    (HEAD + "## 1.0.0 — 2026-12-22\n\n- " + "a" * 72 + " b c # d #e f\n", "1.0.0",
     "adagifer (1.0.0) unstable; urgency=medium\n\n"
     "  * " + "a" * 72 + " b\n    c # d #e f\n\n"
     " -- A <a@example.org>  Tue, 22 Dec 2026 12:00:00 +0000\n",
     "* Tue Dec 22 2026 A <a@example.org> - 1.0.0-1\n"
     "- " + "a" * 72 + " b\n  c # d #e f\n"),
    (HEAD + "## 1.0.0 — 2026-12-22\n\n- One.\n\n  \n- Two.\n\t\nA paragraph.\n \r\nAnother.\n",
     "1.0.0",
     "adagifer (1.0.0) unstable; urgency=medium\n\n"
     "  * One.\n  * Two.\n  * A paragraph.\n  * Another.\n\n"
     " -- A <a@example.org>  Tue, 22 Dec 2026 12:00:00 +0000\n",
     "* Tue Dec 22 2026 A <a@example.org> - 1.0.0-1\n"
     "- One.\n- Two.\n- A paragraph.\n- Another.\n"),
)


# Each change to a checkout of version 1.0.0, committed as 1.0.0, before
# pkgbuild runs for the version given (pacman's form): what its message
# says, or None where it writes the archive and the PKGBUILD of that
# version. A CHANGELOG.md opened by an Unreleased section, committed,
# makes the commit one past 1.0.0.
PENDING = ("printf '# Changelog\\n\\n## Unreleased\\n\\n- A.\\n' >CHANGELOG.md && git add . && "
           "git -c user.name=a -c user.email=a@example.org commit -qm two")
PKGBUILDS = (
    ("", "1.0.0", None),
    ("echo changed >>CMakeLists.txt", "1.0.0", "differ from it: CMakeLists.txt"),
    ("echo new >untracked", "1.0.0", None),
    ("", "1.1.0", "the last commit is of version 1.0.0"),
    ("", "1.0.0dev", "the last commit is of version 1.0.0"),
    (PENDING, "1.0.0dev", None),
    (PENDING, "1.0.0", "the last commit is of version 1.0.0dev"),
    ("rm -rf .git", "1.0.0", "is none"),
    ("mkdir inner && cd inner && cp ../CMakeLists.txt .", "1.0.0", "is none"),
)


def pkgbuild(source, scratch, change, version):
    """pkgbuild's run in a checkout of version 1.0.0 changed by the shell
    command change, for version, with an archive of 0.9.0 left in its
    output; the output's files after it."""
    checkout = os.path.join(scratch, "checkout")
    out = os.path.join(scratch, "arch")
    for path in (checkout, out):
        shutil.rmtree(path, ignore_errors=True)
        os.mkdir(path)
    with open(os.path.join(out, "adagifer-0.9.0.tar.gz"), "w") as f:
        f.write("stale")
    shell = ["sh", "-ec", "git init -q && printf 'project(adagifer VERSION 1.0.0 LANGUAGES CXX)\\n'"
             " >CMakeLists.txt && git add . && git -c user.name=a -c user.email=a@example.org"
             " commit -qm one && " + (change or "true")]
    subprocess.run(shell, cwd=checkout, check=True)
    top = os.path.join(checkout, "inner") if "inner" in change else checkout
    done = subprocess.run(["cmake", f"-DSOURCE={top}", f"-DOUT={out}",
                           f"-DPKGBUILD={source}/packaging/arch/PKGBUILD",
                           f"-DADAGIFER_ARCHVERSION={version}", "-DADAGIFER_MAINTAINER=A <a@example.org>",
                           "-DADAGIFER_URL=https://example.org/adagifer",
                           "-P", f"{source}/packaging/arch/source.cmake"],
                          capture_output=True, text=True)
    return done, sorted(os.listdir(out))


def configured(source, build, maintainer, url="https://adagifer.invalid/"):
    """configure's run of the sources with maintainer and the home page url."""
    return subprocess.run(["cmake", "-S", source, "-B", build, "-DADAGIFER_TESTS=OFF",
                           "-DADAGIFER_MAINTAINER=" + maintainer, "-DADAGIFER_URL=" + url],
                          capture_output=True, text=True)


def changelogs(source, scratch, text, version):
    """The run of the packages' changelogs made of the CHANGELOG.md text
    for version, the sources' version on 2026-12-26, signed by
    A <a@example.org>, with Debian's changelog and the RPM's, each None
    where it was not written."""
    markdown = os.path.join(scratch, "CHANGELOG.md")
    written = [os.path.join(scratch, name) for name in ("debian", "rpm")]
    with open(markdown, "w", encoding="utf-8", errors="surrogateescape", newline="") as f:
        f.write(text)
    for path in written:
        if os.path.exists(path):
            os.remove(path)
    done = subprocess.run([sys.executable, f"{source}/packaging/changelog.py", markdown, *written,
                           "A <a@example.org>", version, "2026-12-26"], capture_output=True, text=True)
    logs = []
    for path in written:
        logs.append(None)
        if os.path.exists(path):
            with open(path, encoding="utf-8", newline="") as f:
                logs[-1] = f.read()
    return done, *logs


def main():
    source = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as scratch:
        build = os.path.join(scratch, "build")
        for maintainer, good in MAINTAINERS:
            done = configured(source, build, maintainer)
            said = repr(maintainer)
            if good:
                check(done.returncode == 0, f"configure refused {said}: {done.stderr}")
                with open(os.path.join(build, "debian/changelog"), encoding="utf-8") as f:
                    signed = f.read().splitlines()[-1]
                check(signed.startswith(f" -- {maintainer}  "),
                      f"{said}: Debian's changelog is signed {signed!r}")
            else:
                check(done.returncode != 0, f"configure took {said}")
                check("Name <name@host>" in done.stderr, f"{said}: configure said {done.stderr}")

        for url, good in URLS:
            done = configured(source, build, "A <a@example.org>", url)
            if good:
                check(done.returncode == 0, f"configure refused the home page {url!r}: {done.stderr}")
                with open(os.path.join(build, "CPackConfig.cmake")) as f:
                    check(f'set(CPACK_PACKAGE_HOMEPAGE_URL "{url}")' in f.read(),
                          f"the packages' home page is not {url!r}")
            else:
                check(done.returncode != 0 and "ADAGIFER_URL is written" in done.stderr,
                      f"configure took the home page {url!r}: {done.stderr}")

        # The PKGBUILD and archive that pkgbuild wrote into the build's
        # arch/ for another version than the build's (pacman's form of the
        # programs' version, without "-"), configure takes away; those of
        # the build's version, and the packages makepkg made, it leaves.
        with open(os.path.join(build, "CPackConfig.cmake")) as f:
            built = re.search(r'^set\(CPACK_PACKAGE_VERSION "([^"]*)"\)$', f.read(), re.M).group(1)
        arch = os.path.join(build, "arch")
        for version, kept in (("0.9.0", False), (built.replace("-", ""), True)):
            shutil.rmtree(arch, ignore_errors=True)
            os.mkdir(arch)
            written = ["PKGBUILD", f"adagifer-{version}.tar.gz", f"adagifer-{version}-1-x86_64.pkg.tar.zst"]
            for name in written:
                with open(os.path.join(arch, name), "w") as f:
                    f.write(f"pkgver={version}\n")
            done = configured(source, build, "A <a@example.org>")
            left = sorted(os.listdir(arch)) if os.path.isdir(arch) else []
            check(done.returncode == 0 and left == sorted(written if kept else written[2:]),
                  f"configure of {built} left {left} of pkgbuild's files for {version}: {done.stderr}")

        # The pages an install wrote into the build's man/installed/ for
        # another version or day, configure takes away; those of the
        # build's version and day (the .TH line of its own pages) it leaves.
        with open(os.path.join(build, "man", "local", "adagifer.6")) as f:
            own = next(line for line in f if line.startswith(".TH "))
        installed = os.path.join(build, "man", "installed")
        for th, kept in ((own.replace(built, "0.9.0"), False), (own.replace(" 20", " 19", 1), False),
                         (own, True)):
            os.makedirs(installed, exist_ok=True)
            with open(os.path.join(installed, "adagifer.6"), "w") as f:
                f.write(th)
            done = configured(source, build, "A <a@example.org>")
            left = os.path.exists(os.path.join(installed, "adagifer.6"))
            check(done.returncode == 0 and left == kept,
                  f"configure of {built} {'took away' if kept else 'left'} the installed page of {th!r}")

        for text, version, where, said, absent in CHANGELOGS:
            done, debian, rpm = changelogs(source, scratch, text, version)
            lines = None if debian is None else debian.splitlines()
            if where is None:
                check(done.returncode == 0, f"{text!r} refused: {done.stderr}")
                for line in said:
                    check(lines is not None and line in lines, f"{text!r}: no line {line!r}: {lines}")
                for line in absent:
                    check(lines is not None and line not in lines, f"{text!r}: a line {line!r}")
            else:
                message = " ".join(done.stderr.split())
                check(done.returncode != 0 and lines is None and rpm is None, f"{text!r} taken: {lines}")
                check(f"CHANGELOG.md{where}" in message and said in message,
                      f"{text!r}: the message names no line{where} or lacks {said!r}: {message}")

        for text, version, debian, rpm in SHAPES:
            done, madedebian, maderpm = changelogs(source, scratch, text, version)
            check(done.returncode == 0, f"{text!r} refused: {done.stderr}")
            check(madedebian == debian, f"{text!r}: Debian's changelog is {madedebian!r}")
            check(maderpm == rpm, f"{text!r}: the RPM's changelog is {maderpm!r}")

        for change, version, said in PKGBUILDS:
            done, files = pkgbuild(source, scratch, change, version)
            case = f"pkgbuild after {change!r} for {version}"
            if said is None:
                check(done.returncode == 0, f"{case} failed: {done.stderr}")
                check(files == ["PKGBUILD", f"adagifer-{version}.tar.gz"], f"{case} left {files}")
                with open(os.path.join(scratch, "arch/PKGBUILD")) as f:
                    check(f"pkgver={version}\n" in f.read(), f"{case}: its PKGBUILD names another version")
            else:
                message = " ".join(done.stderr.split())
                check(done.returncode != 0 and said in message, f"{case}: {message}")
                check(f"adagifer-{version}.tar.gz" not in files and
                      not any(name.endswith(".part") for name in files), f"{case} left {files}")
    finish("configure_test")


if __name__ == "__main__":
    main()
