#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""What the build refuses rather than let into the packages: at
configure, an ADAGIFER_MAINTAINER not of the form "Name <address>" or
holding a character that one of the packages' formats cannot carry, and
a CHANGELOG.md in a form the packages' changelogs have no place for
(another kind of heading or list item, a day of no calendar, a release
without items), each named by its line; and in the target pkgbuild,
sources whose last commit is not what the Arch package's version names.
The values they take come through as they were written.

usage: configure_test.py SOURCE"""

import os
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

# Each CHANGELOG.md, and what configure says of it: the words its
# message holds (with the line's number), or, where it takes it, the
# lines Debian's changelog holds and those it does not.
CHANGELOGS = (
    (HEAD + "## 1.1.0 — 2026-12-24\n\n- Names the `<item>` tag.\n\n" + RELEASE,
     None, ["  * Names the <item> tag.", "  * The first release."], []),
    (HEAD + "## 1.1.0 — 2028-02-29\n- One.\n## 1.0.0 — 2000-02-29\n- Two.\n",
     None, ["adagifer (1.1.0) unstable; urgency=medium", "  * One.",
            " -- A <a@example.org>  Tue, 29 Feb 2028 12:00:00 +0000", "  * Two.",
            " -- A <a@example.org>  Tue, 29 Feb 2000 12:00:00 +0000"], []),
    (HEAD + "## Unreleased\n\n- Soon.\n\n" + RELEASE, None, ["  * The first release."],
     ["  * Soon."]),
    (HEAD + "## 1.2.3 — 2026-02-29\n\n- A.\n", ":3:", "no day of the calendar", None),
    (HEAD + "## 1.2.3 — 2100-02-29\n\n- A.\n", ":3:", "no day of the calendar", None),
    (HEAD + "## 1.2.3 — 2027-13-08\n\n- A.\n", ":3:", "no day of the calendar", None),
    (HEAD + "## 1.2.3 — 2027-04-31\n\n- A.\n", ":3:", "no day of the calendar", None),
    (HEAD + "## 1.2.3 — 2027-4-30\n\n- A.\n", ":3:", "not a date", None),
    (HEAD + "## 1.1.0 — 2026-12-24\n\n" + RELEASE, ":3:", "no items", None),
    (HEAD + "## 1.1.0 — 2026-12-24\n\n### Added\n\n- A.\n\n" + RELEASE, ":5:", "heading", None),
    (HEAD + "## 1.1.7 - 2026-12-23\n\n- A.\n\n" + RELEASE, ":3:", "heading", None),
    (HEAD + "## 1.1.0 — 2026-12-24\n\n* A.\n\n" + RELEASE, ":5:", "list item", None),
    (HEAD + "## 1.1.0 — 2026-12-24\n\n- A.\n  - B.\n\n" + RELEASE, ":6:", "list item", None),
    (HEAD + "## 1.1.0 — 2026-12-24\n\n- A.\n  * B.\n\n" + RELEASE, ":6:", "list item", None),
)


# Each change to a checkout of version 1.0.0, committed as 1.0.0, before
# pkgbuild runs for the version given: what its message says, or None
# where it writes the archive and the PKGBUILD of that version.
PKGBUILDS = (
    ("", "1.0.0", None),
    ("echo changed >>CMakeLists.txt", "1.0.0", "differ from it: CMakeLists.txt"),
    ("echo new >untracked", "1.0.0", None),
    ("", "1.1.0", "the last commit is of version 1.0.0"),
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
                           f"-DPROJECT_VERSION={version}", "-DADAGIFER_MAINTAINER=A <a@example.org>",
                           "-P", f"{source}/packaging/arch/source.cmake"],
                          capture_output=True, text=True)
    return done, sorted(os.listdir(out))


def configured(source, build, maintainer):
    """configure's run of the sources with maintainer."""
    return subprocess.run(["cmake", "-S", source, "-B", build, "-DADAGIFER_TESTS=OFF",
                           "-DADAGIFER_MAINTAINER=" + maintainer],
                          capture_output=True, text=True)


def changelogs(source, scratch, text):
    """The run of the packages' changelogs made of the CHANGELOG.md text,
    signed by A <a@example.org>, and Debian's changelog."""
    markdown = os.path.join(scratch, "CHANGELOG.md")
    debian = os.path.join(scratch, "debian")
    with open(markdown, "w", encoding="utf-8") as f:
        f.write(text)
    if os.path.exists(debian):
        os.remove(debian)
    script = os.path.join(scratch, "changelogs.cmake")
    with open(script, "w") as f:
        f.write(f"cmake_minimum_required(VERSION 3.25)\n"
                f"include({source}/cmake/epoch.cmake)\ninclude({source}/cmake/changelog.cmake)\n"
                f"packagechangelogs({markdown} {debian} {scratch}/rpm \"A <a@example.org>\")\n")
    done = subprocess.run(["cmake", "-P", script], capture_output=True, text=True)
    lines = None
    if os.path.exists(debian):
        with open(debian, encoding="utf-8") as f:
            lines = f.read().splitlines()
    return done, lines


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

        for text, where, said, absent in CHANGELOGS:
            done, lines = changelogs(source, scratch, text)
            if where is None:
                check(done.returncode == 0, f"{text!r} refused: {done.stderr}")
                for line in said:
                    check(lines is not None and line in lines, f"{text!r}: no line {line!r}: {lines}")
                for line in absent:
                    check(lines is not None and line not in lines, f"{text!r}: a line {line!r}")
            else:
                message = " ".join(done.stderr.split())
                check(done.returncode != 0 and lines is None, f"{text!r} taken: {lines}")
                check(f"CHANGELOG.md{where}" in message and said in message,
                      f"{text!r}: the message names no line{where} or lacks {said!r}: {message}")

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
