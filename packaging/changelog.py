#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""The packages' changelogs, made from CHANGELOG.md: every release section
("## X.Y.Z — YYYY-MM-DD"), newest first, each of its items ("- " and the
lines indented under it, or a paragraph of its own) one item of the
entry, without Markdown's backticks, wrapped under 80 columns, signed by
MAINTAINER and dated by its section's day at noon UTC. A section of no
release ("## Unreleased") is left out. A line in another form of
Markdown (a "###" heading, a "## " heading of no release, a "*" or "+"
bullet, a nested item) or a release without items ends the run with 1,
naming the line, and nothing is written, rather than become something
else in the packages.

usage: changelog.py CHANGELOG DEBIAN RPM MAINTAINER"""

import datetime
import os
import re
import sys

RELEASE = re.compile(r"## ([0-9]+\.[0-9]+\.[0-9]+) — ([0-9-]+)")
# The blanks between words, as Markdown's source has them.
BLANKS = " \t\n\v\f\r"
DAYS = ("Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun")
MONTHS = ("Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec")


class Refused(Exception):
    """A line of CHANGELOG.md that the changelogs have no place for."""


def day(iso, where):
    """The date of iso, a day of the calendar written YYYY-MM-DD, or
    Refused naming where it is written."""
    if not re.fullmatch(r"[0-9]{4}-[0-9]{2}-[0-9]{2}", iso):
        raise Refused(f"{where}: {iso} is not a date written YYYY-MM-DD")
    try:
        return datetime.date.fromisoformat(iso)
    except ValueError:
        raise Refused(f"{where}: {iso} is no day of the calendar") from None


def releases(path, text):
    """The release sections of CHANGELOG.md's text, read from path, newest
    first, each as its version, its date and its items, each item its
    lines joined by blanks."""
    found, version, items, item, heading = [], None, [], None, None
    lines = text.split("\n")
    for number, line in enumerate(lines + ["## end"], 1):
        line = line.removesuffix("\r")
        where = f'{path}:{number}: "{line}"'
        if line.startswith("## "):
            if item:
                items.append(item)
            if version and not items:
                raise Refused(f"{heading}: a release with no items")
            if version:
                found.append((version, date, items))
            version, items, item, heading = None, [], None, where
            if m := RELEASE.fullmatch(line):
                version, date = m.group(1), day(m.group(2), where)
            elif line != "## Unreleased" and number <= len(lines):
                raise Refused(f'{where}: a heading of neither a release (## X.Y.Z — YYYY-MM-DD) '
                              f'nor "## Unreleased"')
        elif re.match(r"#+( |$)", line) and number > 1:
            raise Refused(f"{where}: a heading the packages' changelogs have no place for")
        elif re.match(r"[*+] |[ \t]+[-*+] ", line):
            raise Refused(f'{where}: a list item that is not "- " at the line\'s start')
        elif not version:
            pass
        elif line.startswith("- ") or not line:
            if item:
                items.append(item)
            item = line[2:] if line else None
        else:
            item = (item or "") + " " + line.strip(BLANKS)
    if not found:
        raise Refused(f"{path} has no release section (## X.Y.Z — YYYY-MM-DD)")
    return found


def wrapped(text, first, rest):
    """The words of text in lines of at most 79 bytes, the first begun by
    first and the others by rest, each ended by a line end; a word longer
    than that has a line of its own."""
    lines, line = [], None
    for word in re.split(f"[{BLANKS}]+", text.strip(BLANKS)):
        if line is None:
            line = first + word
        elif len((line + " " + word).encode()) > 79:
            lines.append(line)
            line = rest + word
        else:
            line += " " + word
    return "".join(f"{line}\n" for line in lines + [line or first])


def changelogs(found, maintainer):
    """Debian's changelog and the RPM's %changelog of the releases found."""
    debian, rpm = [], []
    for version, date, items in found:
        items = [item.replace("`", "") for item in items]
        weekday, month = DAYS[date.weekday()], MONTHS[date.month - 1]
        debian.append(f"adagifer ({version}) unstable; urgency=medium\n\n" +
                      "".join(wrapped(item, "  * ", "    ") for item in items) +
                      f"\n -- {maintainer}  {weekday}, {date.day:02} {month} {date.year:04} "
                      "12:00:00 +0000\n")
        # rpmbuild expands macros in the changelog: a % stands as %%.
        rpm.append(f"* {weekday} {month} {date.day:02} {date.year:04} {maintainer} - {version}-1\n" +
                   "".join(wrapped(item.replace("%", "%%"), "- ", "  ") for item in items))
    return "\n".join(debian), "\n".join(rpm)


def main():
    source, debianpath, rpmpath, maintainer = sys.argv[1:5]
    with open(source, encoding="utf-8", newline="") as f:
        text = f.read()
    try:
        debian, rpm = changelogs(releases(source, text), maintainer)
    except Refused as refused:
        sys.exit(str(refused))
    # The maintainer as configure passed it, in the bytes it was given.
    for path, log in ((debianpath, debian), (rpmpath, rpm)):
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        with open(path, "w", encoding="utf-8", errors="surrogateescape", newline="\n") as f:
            f.write(log)


if __name__ == "__main__":
    main()
