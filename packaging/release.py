#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Cuts a release, or opens the work towards the next, in the sources at
SOURCE (the current folder unless given), as HACKING.md's release steps
say; the tests (tests/doc/release_test.py) then hold everything to it.

cut X.Y.Z [YYYY-MM-DD]: the version X.Y.Z in CMakeLists.txt's project(),
its day (today's, in UTC, unless given) in ADAGIFER_DATE, CHANGELOG.md's
"## Unreleased" section turned into "## X.Y.Z — YYYY-MM-DD", and the
package names of README.md and docs/install.md those of X.Y.Z.

open X.Y.Z: after a release, the next one's version in project(), an
empty "## Unreleased" section atop CHANGELOG.md for the first change's
item (configure refuses the section until it holds one), and the
package names of README.md and docs/install.md those of the sources
between the two.

Either refuses sources in another state than it expects (cut, an
Unreleased section with no items among them), or a version that is not
past the newest release, or a day before it, and then changes nothing.

usage: release.py (cut X.Y.Z [YYYY-MM-DD] | open X.Y.Z) [--source SOURCE]"""

import argparse
import datetime
import os
import re
import sys

RELEASE = re.compile(r"^## ([0-9]+\.[0-9]+\.[0-9]+) — ([0-9]{4}-[0-9]{2}-[0-9]{2})$", re.M)
PROJECT = re.compile(r"^(project\(adagifer VERSION )([0-9]+\.[0-9]+\.[0-9]+)( )", re.M)
DATE = re.compile(r"^(set\(ADAGIFER_DATE )([0-9-]+)(\))", re.M)
# A version as a package name gives it, of a release or between releases.
ANY = r"[0-9]+\.[0-9]+\.[0-9]+(?:~dev|-dev|dev)?"
# The package names of the documents by the form of the version each takes:
# Debian's and the RPM's, the Windows packages', Arch's.
NAMES = (("package", re.compile(rf"(adagifer_)({ANY})(_)")),
         ("package", re.compile(rf"(adagifer-)({ANY})(-1\.x86_64\.rpm)")),
         ("program", re.compile(rf"(adagifer-)({ANY})(-win64)")),
         ("arch", re.compile(rf"(adagifer-)({ANY})(\.tar\.gz|/|-1-x86_64\.pkg)")))


def forms(version, pending):
    """The forms of version by its readers, as cmake/version.cmake gives
    them: the programs' and the Windows and DOS packages', Debian's and
    the RPM's, Arch's."""
    if not pending:
        return {"program": version, "package": version, "arch": version}
    return {"program": version + "-dev", "package": version + "~dev", "arch": version + "dev"}


def numbers(version):
    return tuple(map(int, version.split(".")))


def renamed(text, version, pending):
    """The document text with each package name of the version's forms."""
    made = forms(version, pending)
    for form, pattern in NAMES:
        text = pattern.sub(lambda m: m.group(1) + made[form] + m.group(3), text)
    return text


def main():
    ap = argparse.ArgumentParser(prog="release.py")
    ap.add_argument("step", choices=("cut", "open"))
    ap.add_argument("version")
    ap.add_argument("day", nargs="?")
    ap.add_argument("--source", default=".")
    args = ap.parse_args()
    documents = ("README.md", os.path.join("docs", "install.md"))
    paths = {name: os.path.join(args.source, name) for name in ("CMakeLists.txt", "CHANGELOG.md") + documents}
    texts = {}
    for name, path in paths.items():
        with open(path, encoding="utf-8") as f:
            texts[name] = f.read()
    cmake, changelog = texts["CMakeLists.txt"], texts["CHANGELOG.md"]
    if not re.fullmatch(r"[0-9]+\.[0-9]+\.[0-9]+", args.version):
        sys.exit(f"release.py: {args.version} is no version X.Y.Z")
    newest = RELEASE.search(changelog)
    if not newest or not PROJECT.search(cmake) or not DATE.search(cmake):
        sys.exit("release.py: CMakeLists.txt or CHANGELOG.md is not of adagifer's sources")
    if numbers(args.version) <= numbers(newest.group(1)):
        sys.exit(f"release.py: {args.version} is not past the newest release, {newest.group(1)}")
    pending = re.search(r"^## Unreleased$", changelog, re.M)
    if args.step == "cut":
        if not pending or pending.start() > newest.start():
            sys.exit("release.py: CHANGELOG.md opens with no \"## Unreleased\" section to release")
        # Items begin "- " at a line's start, as configure reads them.
        if not re.search(r"^- ", changelog[pending.end():newest.start()], re.M):
            sys.exit("release.py: CHANGELOG.md's \"## Unreleased\" section has no items to release")
        day = args.day or datetime.datetime.now(datetime.timezone.utc).date().isoformat()
        # Python's reader of ISO dates takes other forms too (20270105,
        # 2027-W01-2), which configure refuses.
        try:
            written = datetime.date.fromisoformat(day) and re.fullmatch(r"[0-9]{4}-[0-9]{2}-[0-9]{2}", day)
        except ValueError:
            written = None
        if not written:
            sys.exit(f"release.py: {day} is no day written YYYY-MM-DD")
        if day < newest.group(2):
            sys.exit(f"release.py: {day} is before the newest release's day, {newest.group(2)}")
        changelog = changelog[:pending.start()] + f"## {args.version} — {day}" + changelog[pending.end():]
        cmake = DATE.sub(lambda m: m.group(1) + day + m.group(3), cmake)
    else:
        if pending:
            sys.exit("release.py: CHANGELOG.md has an \"## Unreleased\" section already")
        if args.day:
            sys.exit("release.py: open takes no day")
        changelog = changelog[:newest.start()] + "## Unreleased\n\n" + changelog[newest.start():]
    cmake = PROJECT.sub(lambda m: m.group(1) + args.version + m.group(3), cmake)
    texts.update({"CMakeLists.txt": cmake, "CHANGELOG.md": changelog})
    texts.update({name: renamed(texts[name], args.version, args.step == "open") for name in documents})
    for name, text in texts.items():
        with open(paths[name], "w", encoding="utf-8") as f:
            f.write(text)
    print(f"release.py: {args.step} {args.version}: {', '.join(texts)} written")


if __name__ == "__main__":
    main()
