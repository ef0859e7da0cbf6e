#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""The version, one throughout, in the form each reader orders it by.

CMakeLists.txt's project version and ADAGIFER_DATE are CHANGELOG.md's
newest release section ("## X.Y.Z — YYYY-MM-DD"); or, where CHANGELOG.md
opens with an "## Unreleased" section (the sources past that release),
the version is a later one and the day the newest release's, and every
form says the sources are not yet that version: X.Y.Z-dev for the
programs, the manual pages and the Windows and DOS packages, X.Y.Z~dev
for Debian and the RPM, X.Y.Zdev for Arch, each of which dpkg, rpm and
pacman order after the newest release and before X.Y.Z. The package
names of the README and docs/install.md, and as built the CPack configuration, adagifer-check
--version, the manual pages' .TH lines, the PKGBUILD where it is written,
and the packages' changelogs (Debian's and the RPM's) are of those forms;
the changelogs hold every section of CHANGELOG.md, newest first, each
item's words as CHANGELOG.md gives them, in each format's syntax, dated
by its section (written here with Python's own calendar), the Unreleased
one by ADAGIFER_DATE and of no Debian distribution yet, under 80 columns.
packaging/release.py, run on a copy of the sources, cuts a release they
hold to a release's state, and opens the next in a state between
releases; it refuses, changing nothing, a version or day in another form
(a day only as YYYY-MM-DD), or out of order.

usage: release_test.py SOURCE BUILD"""

import datetime
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from tally import check, finish  # noqa: E402

DAYS = ("Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun")
MONTHS = ("Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec")
# The package names of the documents (TEXTS), by the reader whose form of
# the version each holds: the version is the name's first group.
NAMES = (("package", r"adagifer_([^_\s`]+)_[a-z0-9]+\.deb"),
         ("package", r"adagifer-([^\s`]+)-1\.[a-z0-9_]+\.rpm"),
         ("program", r"adagifer-([^\s`]+)-win64\.(?:zip|exe)"),
         ("arch", r"adagifer-([^\s`/]+?)(?:\.tar\.gz|/`|-1-x86_64\.pkg\.tar\.zst)"))
# The documents that name the packages, and the files release.py writes.
TEXTS = ("README.md", os.path.join("docs", "install.md"))


def read(*path):
    with open(os.path.join(*path), encoding="utf-8") as f:
        return f.read()


def sections(changelog):
    """CHANGELOG.md's sections, newest first, as (version, date, items),
    each item its words, an Unreleased section's version and date None;
    the headings that are neither a release's nor a first Unreleased."""
    found, wrong, items, last = [], [], None, ""
    for line in changelog.splitlines():
        if line.startswith("## "):
            m = re.fullmatch(r"## (\d+\.\d+\.\d+) — (\d{4}-\d\d-\d\d)", line)
            items, last = None, ""
            if m or (line == "## Unreleased" and not found):
                items = []
                found.append((m.group(1), m.group(2), items) if m else (None, None, items))
            else:
                wrong.append(line)
            continue
        if items is None or not line:
            pass
        elif line.startswith("- ") or not last:
            items.append(line.removeprefix("- ").replace("`", "").split())
        else:
            items[-1] += line.replace("`", "").split()
        last = line
    return found, wrong


def numbers(version):
    return tuple(map(int, version.split(".")))


def forms(version, pending):
    """Each reader's form of version: X.Y.Z for a release, else marked."""
    if not pending:
        return {"program": version, "package": version, "arch": version}
    return {"program": f"{version}-dev", "package": f"{version}~dev", "arch": f"{version}dev"}


def state(source, where):
    """The sources' version, day, sections and forms, checked among
    themselves and against the documents; where names the sources."""
    cmake = read(source, "CMakeLists.txt")
    version = re.search(r"^project\(adagifer VERSION (\S+) ", cmake, re.M).group(1)
    date = re.search(r"^set\(ADAGIFER_DATE (\S+)\)", cmake, re.M).group(1)
    found, wrong = sections(read(source, "CHANGELOG.md"))
    check(not wrong, f"{where}: CHANGELOG.md's headings that are no release nor a first Unreleased: {wrong}")
    releases = [s for s in found if s[0]]
    pending = bool(found) and found[0][0] is None
    check(bool(releases), f"{where}: CHANGELOG.md has no release")
    newest = releases[0] if releases else ("0.0.0", "0000-00-00", [])
    if pending:
        check(numbers(version) > numbers(newest[0]) and date == newest[1],
              f"{where}: between releases, CMakeLists.txt's {version} of {date} is not past the newest "
              f"release, {newest[0]}, and of its day, {newest[1]}")
        check(bool(found[0][2]), f"{where}: CHANGELOG.md's Unreleased section has no items")
    else:
        check((version, date) == newest[:2], f"{where}: CHANGELOG.md's newest release is "
              f"{newest[:2]}, CMakeLists.txt's {version} of {date}")
    for newer, older in zip(releases, releases[1:]):
        check(numbers(newer[0]) > numbers(older[0]) and newer[1] >= older[1],
              f"{where}: CHANGELOG.md: {newer[:2]} comes before {older[:2]}")
    made = forms(version, pending)
    for text in TEXTS:
        for reader, pattern in NAMES:
            shown = set(re.findall(pattern, read(source, text)))
            check(shown <= {made[reader]}, f"{where}: {text}'s names of {pattern} are of "
                  f"{sorted(shown)}, not of {made[reader]}")
    for reader, pattern in NAMES:
        check(any(re.search(pattern, read(source, text)) for text in TEXTS),
              f"{where}: no document names a package of {pattern}")
    return version, date, found, made, newest[0]


def ordered(made, version, previous):
    """Each package format orders its form of the version after the
    newest release and no later than the version: dpkg, rpm and pacman,
    each where it is installed."""
    for name, form, command in (
            ("dpkg", made["package"], lambda a, b: ["dpkg", "--compare-versions", a, "lt", b]),
            ("rpm", made["package"], lambda a, b: ["rpm", "--eval", f'%{{lua:print(rpm.vercmp("{a}", "{b}"))}}']),
            ("vercmp", made["arch"], lambda a, b: ["vercmp", a, b])):
        if not shutil.which(name):
            print(f"{name} is not installed: its order of {form} is not checked")
            continue
        for lower, higher in ((previous, form), (form, version)):
            if lower == higher:
                continue
            done = subprocess.run(command(lower, higher), capture_output=True, text=True)
            below = done.returncode == 0 if name == "dpkg" else done.stdout.strip() == "-1"
            check(below, f"{name} does not order {lower} before {higher}: {done.stdout}{done.stderr}")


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


def built(build, version, date, found, made):
    """The build's forms of the version, and its changelogs of found."""
    cpack = read(build, "CPackConfig.cmake")
    for variable, form in (("CPACK_PACKAGE_VERSION", "program"), ("CPACK_DEBIAN_PACKAGE_VERSION", "package"),
                           ("CPACK_RPM_PACKAGE_VERSION", "package")):
        m = re.search(rf'^set\({variable} "([^"]*)"\)$', cpack, re.M)
        check(m and m.group(1) == made[form], f"CPack's {variable} is {m and m.group(1)}, not {made[form]}")
    said = subprocess.run([os.path.join(build, "adagifer-check"), "--version"], capture_output=True, text=True)
    check(said.stdout == f"adagifer-check {made['program']}\n", f"adagifer-check --version: {said.stdout!r}")
    for page in ("adagifer.6", "adagifer-check.6"):
        for path in glob.glob(os.path.join(build, "man", "*", page)):
            th = re.search(r"^\.TH .*", read(path), re.M).group(0)
            check(th.split()[3:5] == [date, '"adagifer'] and th.split()[5] == f'{made["program"]}"',
                  f"{path}: {th}")
    if os.path.exists(os.path.join(build, "arch", "PKGBUILD")):
        pkgver = re.search(r"^pkgver=(.*)$", read(build, "arch", "PKGBUILD"), re.M).group(1)
        check(pkgver == made["arch"], f"the PKGBUILD's pkgver is {pkgver}, not {made['arch']}")

    sections = [(v or made["package"], d or date, items) for v, d, items in found]
    owner = re.search(r"^ADAGIFER_MAINTAINER:STRING=(.*)$", read(build, "CMakeCache.txt"), re.M).group(1)
    maintainer = r"(.+ <[^>]+>)"
    debian, stray = entries(read(build, "debian", "changelog"),
                            r"adagifer \((\S+)\) (unstable|UNRELEASED); urgency=medium", r"  \* (.*)",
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
    distributions = [m.group(2) for m, _ in debian]
    pending = found[0][0] is None
    check(distributions == ["UNRELEASED" if pending and at == 0 else "unstable"
                            for at in range(len(distributions))],
          f"Debian's changelog's distributions are {distributions}")
    for (entry, iso, items), (_, debianitems), (signer, when), (head, rpmitems) in zip(
            sections, debian, trailers, rpm):
        d = datetime.date.fromisoformat(iso)
        check(signer == head.group(2) == owner, f"{entry} is signed {signer} and {head.group(2)}, "
              f"not by ADAGIFER_MAINTAINER, {owner}")
        check(when == f"{DAYS[d.weekday()]}, {d.day:02} {MONTHS[d.month - 1]} {d.year} 12:00:00 +0000",
              f"Debian's changelog dates {entry} {when}")
        check(head.group(1) == f"{DAYS[d.weekday()]} {MONTHS[d.month - 1]} {d.day:02} {d.year}",
              f"the RPM's changelog dates {entry} {head.group(1)}")
        # rpmbuild takes %% for a %.
        plain = [[word.replace("%%", "%") for word in item] for item in rpmitems]
        for name, got in (("Debian's", debianitems), ("the RPM's", plain)):
            wrong = [" ".join(item) for item, want in zip(got, items) if item != want]
            check(len(got) == len(items) and not wrong,
                  f"{name} changelog of {entry}: {len(got)} items, not {len(items)}, or items "
                  f"unlike CHANGELOG.md's: {wrong}")
    for name in ("debian", "rpm"):
        for line in read(build, name, "changelog").splitlines():
            check(len(line) < 80 or line.startswith((" -- ", "* ")),
                  f"{name}/changelog: a line of 80 columns or more: {line}")
            check(name != "rpm" or not re.search(r"(?<!%)%(?!%)", line.replace("%%", "")),
                  f"rpm/changelog: a % that rpmbuild would take for a macro: {line}")


def scripted(source, version, newest, date, pending):
    """packaging/release.py on a copy of the sources: the cut of version,
    a day after date, where they are pending, is a release's state; the
    next minor version opened (with an item written), a state between
    releases, which it refuses to open again."""
    script = os.path.join(source, "packaging", "release.py")
    with tempfile.TemporaryDirectory() as copy:
        os.mkdir(os.path.join(copy, "docs"))
        for name in ("CMakeLists.txt", "CHANGELOG.md") + TEXTS:
            shutil.copy(os.path.join(source, name), os.path.join(copy, name))
        day = (datetime.date.fromisoformat(date) + datetime.timedelta(days=1)).isoformat()
        steps = []
        if pending:
            steps.append((["cut", version, day], version, day, False))
            newest, date = version, day
        following = f"{numbers(newest)[0]}.{numbers(newest)[1] + 1}.0"
        steps.append((["open", following], following, date, True))
        for step, expected, iso, pending in steps:
            done = subprocess.run([sys.executable, script, *step, "--source", copy],
                                  capture_output=True, text=True)
            check(done.returncode == 0, f"release.py {' '.join(step)} failed: {done.stderr}")
            if pending:
                with open(os.path.join(copy, "CHANGELOG.md"), encoding="utf-8") as f:
                    text = f.read()
                with open(os.path.join(copy, "CHANGELOG.md"), "w", encoding="utf-8") as f:
                    f.write(text.replace("## Unreleased\n\n", "## Unreleased\n\n- A change.\n\n", 1))
            got = state(copy, f"after release.py {' '.join(step)}")
            check(got[:2] == (expected, iso) and (got[2][0][0] is None) == pending,
                  f"release.py {' '.join(step)} made {got[:2]}, pending {got[2][0][0] is None}")
        refused(script, copy, newest, date, following)


def refused(script, copy, newest, date, following):
    """release.py, run on the sources at copy (between releases, past
    newest of the day date, towards following), refuses each step that
    does not lead to a release's state or one between releases, saying
    why and changing none of the files: versions of another form or not
    past newest, days of another form than YYYY-MM-DD (those Python's
    ISO reader takes too among them), of no calendar or before date, an
    Unreleased section opened twice, and one cut with no items (a case's
    CHANGELOG.md given after its words)."""
    later = datetime.date.fromisoformat(date) + datetime.timedelta(days=1)
    year, week, weekday = later.isocalendar()
    names = ("CMakeLists.txt", "CHANGELOG.md", "README.md")
    before = [read(copy, name) for name in names]
    emptied = before[1].replace("## Unreleased\n\n- A change.\n\n", "## Unreleased\n\n", 1)
    cases = (
        (["cut", "1.3"], "no version"),
        (["cut", f"v{following}"], "no version"),
        (["cut", f"{following}-rc1"], "no version"),
        (["cut", newest, later.isoformat()], "not past"),
        (["cut", following, later.strftime("%Y%m%d")], "no day written YYYY-MM-DD"),
        (["cut", following, f"{year}-W{week:02}-{weekday}"], "no day written YYYY-MM-DD"),
        (["cut", following, f"{later.year + 1}-1-5"], "no day written YYYY-MM-DD"),
        (["cut", following, f"{later.year + 1}-02-30"], "no day written YYYY-MM-DD"),
        (["cut", following, (later - datetime.timedelta(days=2)).isoformat()], "before"),
        (["open", following], "already"),
        (["cut", following, later.isoformat()], "no items", emptied),
    )
    for step, words, *changelog in cases:
        if changelog:
            with open(os.path.join(copy, "CHANGELOG.md"), "w", encoding="utf-8") as f:
                f.write(changelog[0])
        given = [read(copy, name) for name in names]
        done = subprocess.run([sys.executable, script, *step, "--source", copy],
                              capture_output=True, text=True)
        check(done.returncode != 0 and words in done.stderr,
              f"release.py {' '.join(step)} did not refuse, saying {words!r}: {done.stdout}{done.stderr}")
        check([read(copy, name) for name in names] == given,
              f"release.py {' '.join(step)} changed the sources")
        for name, text in zip(names, before):
            with open(os.path.join(copy, name), "w", encoding="utf-8") as f:
                f.write(text)


def main():
    source, build = sys.argv[1:3]
    version, date, found, made, newest = state(source, "the sources")
    ordered(made, version, newest)
    built(build, version, date, found, made)
    scripted(source, version, newest, date, found[0][0] is None)
    finish("release_test")


if __name__ == "__main__":
    main()
