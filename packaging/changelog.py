#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""The packages' changelogs, made from CHANGELOG.md: every release section
("## X.Y.Z — YYYY-MM-DD"), newest first, each of its items ("- " and the
lines indented under it, or a paragraph of its own) one item of the
entry, without Markdown's backticks, wrapped under 80 columns (in the
RPM's, no line begun by "#", which rpmbuild would drop), signed by
MAINTAINER and dated by its section's day at noon UTC. An "## Unreleased"
section above them is the entry of VERSION, the packages' version of the
sources between releases (X.Y.Z~dev), dated DAY, and in Debian's
changelog of no distribution yet (UNRELEASED). A line in another form of
Markdown (a "###" heading, a "## " heading of no release, a "*" or "+"
bullet, a nested item), a byte that is not UTF-8, a section without
items, an Unreleased section below a release, or a VERSION that is not
the newest release's (without an Unreleased section) or not past it
(with one) ends the run with 1, naming the line, and nothing is
written, rather than become something else in the packages.

usage: changelog.py CHANGELOG DEBIAN RPM MAINTAINER VERSION DAY"""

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
    """The sections of CHANGELOG.md's text, read from path, newest first,
    each as its heading's line, its version and date (None for an
    Unreleased section) and its items, each item its lines joined by
    blanks."""
    found, section, item = [], None, None
    lines = text.split("\n")
    for number, line in enumerate(lines + ["## end"], 1):
        line = line.removesuffix("\r")
        where = f'{path}:{number}: "{line}"'
        if line.startswith("## "):
            if item:
                section[3].append(item)
            if section and not section[3]:
                raise Refused(f"{section[0]}: a {'release' if section[1] else 'section'} with no items")
            if section:
                found.append(section)
            section, item = None, None
            if m := RELEASE.fullmatch(line):
                section = (where, m.group(1), day(m.group(2), where), [])
            elif line == "## Unreleased" and not found:
                section = (where, None, None, [])
            elif line == "## Unreleased":
                raise Refused(f"{where}: an Unreleased section that is not the first")
            elif number <= len(lines):
                raise Refused(f'{where}: a heading of neither a release (## X.Y.Z — YYYY-MM-DD) '
                              f'nor "## Unreleased"')
        elif re.match(r"#+( |$)", line) and number > 1:
            raise Refused(f"{where}: a heading the packages' changelogs have no place for")
        elif re.match(r"[*+] |[ \t]+[-*+] ", line):
            raise Refused(f'{where}: a list item that is not "- " at the line\'s start')
        elif not section:
            pass
        elif line.startswith("- ") or not line.strip(BLANKS):
            # A line of blanks is a blank line, as in Markdown.
            if item:
                section[3].append(item)
            item = line[2:].strip(BLANKS) or None
        else:
            item = (item or "") + " " + line.strip(BLANKS)
    if not [section for section in found if section[1]]:
        raise Refused(f"{path} has no release section (## X.Y.Z — YYYY-MM-DD)")
    return found


def numbers(version):
    """The numbers of version's release, X.Y.Z, as a tuple."""
    return tuple(int(n) for n in re.match(r"[0-9]+\.[0-9]+\.[0-9]+", version).group(0).split("."))


def dated(found, version, iso):
    """The sections found as their version, date and items, an Unreleased
    section of version on the day iso; or Refused where version is not the
    newest release's and there is no Unreleased section, or where there is
    one and version is not past that release."""
    heading, first, _, items = found[0]
    newest = next(section[1] for section in found if section[1])
    sections = [section[1:] for section in found]
    if first is None:
        if not re.match(r"[0-9]+\.[0-9]+\.[0-9]+", version) or numbers(version) <= numbers(newest):
            raise Refused(f"{heading}: changes since {newest}, and the version is {version}: set "
                          f"the next release's version in CMakeLists.txt's project()")
        sections[0] = (version, day(iso, f"the day of {version}"), items)
    elif version != newest:
        raise Refused(f"{heading}: the newest release is {newest}, and the version is {version}: "
                      f"write its section, or an Unreleased one above it")
    return sections


def wrapped(text, first, rest, unhashed=False):
    """The words of text in lines of at most 79 bytes, the first begun by
    first and the others by rest, each ended by a line end; a word longer
    than that has a line of its own. Where unhashed, a word that begins
    with "#" goes with the word before it, so that no line but the first
    begins with "#"."""
    words = []
    for word in re.split(f"[{BLANKS}]+", text.strip(BLANKS)):
        if unhashed and words and word.startswith("#"):
            words[-1] += " " + word
        else:
            words.append(word)
    lines, line = [], None
    for word in words:
        if line is None:
            line = first + word
        elif len((line + " " + word).encode()) > 79:
            lines.append(line)
            line = rest + word
        else:
            line += " " + word
    return "".join(f"{line}\n" for line in lines + [line or first])


def changelogs(found, maintainer, pending):
    """Debian's changelog and the RPM's %changelog of the sections found,
    the first of no distribution yet where pending (no release's)."""
    debian, rpm = [], []
    for at, (version, date, items) in enumerate(found):
        items = [item.replace("`", "") for item in items]
        weekday, month = DAYS[date.weekday()], MONTHS[date.month - 1]
        distribution = "UNRELEASED" if pending and at == 0 else "unstable"
        debian.append(f"adagifer ({version}) {distribution}; urgency=medium\n\n" +
                      "".join(wrapped(item, "  * ", "    ") for item in items) +
                      f"\n -- {maintainer}  {weekday}, {date.day:02} {month} {date.year:04} "
                      "12:00:00 +0000\n")
        # rpmbuild expands macros in the changelog, a % standing as %%,
        # and drops a line that begins with "#", blanks before it or not.
        rpm.append(f"* {weekday} {month} {date.day:02} {date.year:04} {maintainer} - {version}-1\n" +
                   "".join(wrapped(item.replace("%", "%%"), "- ", "  ", True) for item in items))
    return "\n".join(debian), "\n".join(rpm)


def main():
    source, debianpath, rpmpath, maintainer, version, iso = sys.argv[1:7]
    with open(source, "rb") as f:
        raw = f.read()
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as bad:
        number = raw.count(b"\n", 0, bad.start) + 1
        sys.exit(f"{source}:{number}: a byte that is not UTF-8 (0x{raw[bad.start]:02x})")
    try:
        found = releases(source, text)
        debian, rpm = changelogs(dated(found, version, iso), maintainer, found[0][1] is None)
    except Refused as refused:
        sys.exit(str(refused))
    # The maintainer as configure passed it, in the bytes it was given.
    for path, log in ((debianpath, debian), (rpmpath, rpm)):
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        with open(path, "w", encoding="utf-8", errors="surrogateescape", newline="\n") as f:
            f.write(log)


if __name__ == "__main__":
    main()
