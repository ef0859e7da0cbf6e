#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""The release, one version and date throughout: CMakeLists.txt's
project version and ADAGIFER_DATE are CHANGELOG.md's newest release
section ("## X.Y.Z — YYYY-MM-DD", under an "## Unreleased" at most), the
manual pages' .TH lines as built and the package names the README shows;
and the packages' changelogs as built (Debian's and the RPM's) hold every
release section of CHANGELOG.md, newest first, each item's words as
CHANGELOG.md gives them, in each format's syntax, dated by its section
(written here with Python's own calendar) and under 80 columns.

usage: release_test.py SOURCE BUILD"""

import datetime
import glob
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from tally import check, finish  # noqa: E402

DAYS = ("Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun")
MONTHS = ("Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec")


def read(*path):
    with open(os.path.join(*path), encoding="utf-8") as f:
        return f.read()


def releases(changelog):
    """CHANGELOG.md's release sections, newest first, as (version, date,
    items), each item its words; the headings that are none."""
    sections, wrong, items, last = [], [], None, ""
    for line in changelog.splitlines():
        if line.startswith("## "):
            m = re.fullmatch(r"## (\d+\.\d+\.\d+) — (\d{4}-\d\d-\d\d)", line)
            items, last = None, ""
            if m:
                items = []
                sections.append((m.group(1), m.group(2), items))
            elif line != "## Unreleased" or sections:
                wrong.append(line)
            continue
        if items is None or not line:
            pass
        elif line.startswith("- ") or not last:
            items.append(line.removeprefix("- ").replace("`", "").split())
        else:
            items[-1] += line.replace("`", "").split()
        last = line
    return sections, wrong


def entries(text, head, item, trailer):
    """A package changelog's entries as (heading's match, items), each
    item its words; head matches an entry's first line, item an item's
    first line (its text in group 1), trailer a line that ends an entry
    (None where a blank line does). Lines that fit none are named."""
    found, stray = [], []
    for line in text.splitlines():
        if m := re.fullmatch(head, line):
            found.append((m, []))
        elif not found or line == "" or (trailer and re.fullmatch(trailer, line)):
            if line and not found:
                stray.append(line)
        elif m := re.fullmatch(item, line):
            found[-1][1].append(m.group(1).split())
        elif line.startswith("  ") and found[-1][1]:
            found[-1][1][-1] += line.split()
        else:
            stray.append(line)
    return found, stray


def day(iso):
    return datetime.date.fromisoformat(iso)


def main():
    source, build = sys.argv[1:3]
    cmake = read(source, "CMakeLists.txt")
    version = re.search(r"^project\(adagifer VERSION (\S+) ", cmake, re.M).group(1)
    date = re.search(r"^set\(ADAGIFER_DATE (\S+)\)", cmake, re.M).group(1)

    sections, wrong = releases(read(source, "CHANGELOG.md"))
    check(not wrong, f"CHANGELOG.md's headings that are no release nor a first Unreleased: {wrong}")
    check(sections and sections[0][:2] == (version, date),
          f"CHANGELOG.md's newest release is {sections[0][:2] if sections else None}, "
          f"CMakeLists.txt's {version} of {date}")
    for newer, older in zip(sections, sections[1:]):
        check(tuple(map(int, newer[0].split("."))) > tuple(map(int, older[0].split("."))) and
              newer[1] >= older[1], f"CHANGELOG.md: {newer[:2]} comes before {older[:2]}")

    for page in ("adagifer.6", "adagifer-check.6"):
        for built in glob.glob(os.path.join(build, "man", "*", page)):
            th = re.search(r"^\.TH .*", read(built), re.M).group(0)
            check(th.split()[3:5] == [date, f'"adagifer'] and f"adagifer {version}\"" in th,
                  f"{built}: {th}")

    shown = set(re.findall(r"adagifer[-_](\d+\.\d+\.\d+)", read(source, "README.md")))
    check(shown <= {version}, f"the README shows packages of {sorted(shown)}, not {version}")

    owner = re.search(r"^ADAGIFER_MAINTAINER:STRING=(.*)$", read(build, "CMakeCache.txt"), re.M).group(1)
    maintainer = r"(.+ <[^>]+>)"
    debian, stray = entries(read(build, "debian", "changelog"),
                            r"adagifer \((\S+)\) unstable; urgency=medium", r"  \* (.*)",
                            r" -- " + maintainer + r"  (.*)")
    check(not stray, f"Debian's changelog: lines of no entry: {stray}")
    trailers = re.findall(r"^ -- " + maintainer + r"  (.*)$", read(build, "debian", "changelog"), re.M)
    rpm, stray = entries(read(build, "rpm", "changelog"),
                         r"\* (\w\w\w \w\w\w \d\d \d{4}) " + maintainer + r" - (\S+)-1",
                         r"- (.*)", None)
    check(not stray, f"the RPM's changelog: lines of no entry: {stray}")
    check([m.group(1) for m, _ in debian] == [s[0] for s in sections] ==
          [m.group(3) for m, _ in rpm] and len(trailers) == len(sections),
          f"the changelogs' entries are {[m.group(1) for m, _ in debian]} (Debian's, with "
          f"{len(trailers)} trailers), {[m.group(3) for m, _ in rpm]} (the RPM's), not "
          f"{[s[0] for s in sections]}")
    for (version, iso, items), (_, debianitems), (signer, when), (head, rpmitems) in zip(
            sections, debian, trailers, rpm):
        d = day(iso)
        check(signer == head.group(2) == owner, f"{version} is signed {signer} and {head.group(2)}, "
              f"not by ADAGIFER_MAINTAINER, {owner}")
        check(when == f"{DAYS[d.weekday()]}, {d.day:02} {MONTHS[d.month - 1]} {d.year} 12:00:00 +0000",
              f"Debian's changelog dates {version} {when}")
        check(head.group(1) == f"{DAYS[d.weekday()]} {MONTHS[d.month - 1]} {d.day:02} {d.year}",
              f"the RPM's changelog dates {version} {head.group(1)}")
        # rpmbuild takes %% for a %.
        plain = [[word.replace("%%", "%") for word in item] for item in rpmitems]
        for name, got in (("Debian's", debianitems), ("the RPM's", plain)):
            wrong = [" ".join(item) for item, want in zip(got, items) if item != want]
            check(len(got) == len(items) and not wrong,
                  f"{name} changelog of {version}: {len(got)} items, not {len(items)}, or items "
                  f"unlike CHANGELOG.md's: {wrong}")
    for name in ("debian", "rpm"):
        for line in read(build, name, "changelog").splitlines():
            check(len(line) < 80 or line.startswith((" -- ", "* ")),
                  f"{name}/changelog: a line of 80 columns or more: {line}")
            check(name != "rpm" or not re.search(r"(?<!%)%(?!%)", line.replace("%%", "")),
                  f"rpm/changelog: a % that rpmbuild would take for a macro: {line}")
    finish("release_test")


if __name__ == "__main__":
    main()
