#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""The DOS image run in DOSBox, headless: one launch runs a table of cases
from a batch file, each at a second set beforehand, so that its seed is
known. What each run must print is worked out here from the rules the
program documents: the generator and the two-digit draw, the window of
4096 bytes going on at the file's start, the text between its first two
"#", and standard output as a text stream (each LF leaves as CR LF).
The AUTOEXEC.BAT lines of docs/install.md (its block marked as run here)
run as a batch of their own with the program installed, installed
without its data file, and absent; and the
program runs with a standard output handle positioned inside a file, which
a write of zero bytes would cut short there.

usage: dosbox_test.py ADAGIFER.EXE SETTIME.COM RUNAT.COM COLLECTION INSTALL.MD README.DOS"""

import calendar
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "doc"))
import blocks  # noqa: E402

image, settime, runat, collection, install, readmedos = sys.argv[1:7]


def seed_of(when):
    """The seed of a run at when (year, month, day, hour, minute, second),
    DOS's local time taken as UTC."""
    return calendar.timegm(when + (0, 0, 0)) & 0xFFFF


def offset(seed, length):
    state, digits = seed, []
    for _ in range(2):
        state = (state * 22695477 + 1) % 2**32
        digits.append(((state >> 16) & 0x7FFF) % 32767)
    return (digits[0] * 32767 + digits[1]) % length


def printed(data, when):
    """What a run at when prints from data: the entry, LF as CR LF."""
    if not data:
        return b""
    at = offset(seed_of(when), len(data))
    window = data[at:at + 4096]
    window += data[:4096 - len(window)]
    text = window.split(b"\0")[0]
    if b"#" not in text:
        return b""
    return text.split(b"#")[1].replace(b"\n", b"\r\n")


def numbered(count, width):
    return b"".join(b"#%0*d\n" % (width, i) for i in range(count))


drive = tempfile.mkdtemp(prefix="dosbox.")


def lay(path, data=None):
    """Makes the file at path below the drive, or a folder without data."""
    full = os.path.join(drive, *path.split("\\"))
    os.makedirs(full if data is None else os.path.dirname(full), exist_ok=True)
    if data is not None:
        with open(full, "wb") as f:
            f.write(data)


with open(collection, "rb") as f:
    proverbs = f.read()
with open(image, "rb") as f:
    program = f.read()
big = numbered(2_000_000, 9)  # 22 MB: offsets past 64 KB and 16 MB
dates = numbered(10_000, 5)
literal = b"#100%s done\r\nnext %n\r\n" * 2
for folder in ("UTIL", "V1.5", "BARE", "FOLDER", "EMPTY", "NOHASH", "PERCENT", "BIG",
               "DATES", "ELSE", "OUT", "NONE"):
    lay(folder)
for folder, name, data in [
        ("UTIL", "ADAGIFER", proverbs), ("BIN", "ADAGIFER", proverbs),
        ("ONE", "ADAGIFER", b"#abc\n#abc\n"), ("V1.5", "TOOL", b"#the tool's own\n" * 3),
        ("BARE", "ADAGIFER", None), ("FOLDER", "ADAGIFER", None),
        ("EMPTY", "ADAGIFER", b""), ("NOHASH", "ADAGIFER", b"no entries here\r\n"),
        ("PERCENT", "ADAGIFER", literal), ("BIG", "ADAGIFER", big),
        ("DATES", "ADAGIFER", dates)]:
    lay(f"{folder}\\{name}.EXE", program)
    if folder != "BARE":
        lay(f"{folder}\\{name}.DAT", data)
lay("V1.DAT", b"#not this one\n#not this one\n")
for tool in (settime, runat):
    with open(tool, "rb") as f:
        lay(os.path.basename(tool), f.read())

# docs/install.md's lines for AUTOEXEC.BAT, the one block it marks as run
# here, which name C:\BIN\ADAGIFER.EXE, are README.DOS's too; they run
# below after "@ECHO OFF", as AUTOEXEC.BAT has it.
marked = blocks.marked(install, "tests/run/dosbox_test.py")
autoexec = marked[0].text.splitlines() if len(marked) == 1 else []
dostext = [l.strip() for l in open(readmedos).read().split("\n")]
missing = [l for l in autoexec if l.strip() not in dostext]
for folder in ("BIN", "BARE", "NONE"):
    # Where the program is absent, a command before leaves an errorlevel of
    # 1 (DOS refuses the date; the case's time is of no account there).
    before = ["C:\\SETTIME.COM 1979 1 1 0 0 0"] if folder == "NONE" else []
    text = "\r\n".join(["@ECHO OFF"] + before + autoexec)
    lay(f"{folder}.BAT", (text.replace("C:\\BIN\\", f"C:\\{folder}\\") + "\r\n").encode())


# (name, command, folder it runs in, when, expected output, status)
cases = []
clock = calendar.timegm((2026, 12, 22, 10, 0, 0, 0, 0, 0))


def at(step):
    """A second of its own for each step of the batch."""
    return tuple(time.gmtime(clock + step * 7)[:6])


starts = [("fullpath", "C:\\UTIL\\ADAGIFER.EXE", "ELSE"),
          ("throughpath", "ADAGIFER", "ELSE"),
          ("relative", "..\\UTIL\\ADAGIFER.EXE", "ELSE"),
          ("lowercase", "c:\\util\\adagifer.exe", "ELSE"),
          ("arguments", "C:\\UTIL\\ADAGIFER.EXE -h /? x", "ELSE"),
          ("itsownfolder", "ADAGIFER.EXE", "UTIL")]
step = 0
for name, command, cwd in starts:
    for i in range(4):
        step += 1
        when = at(step)
        cases.append((f"{name}{i}", command, cwd, when, printed(proverbs, when), 0))
for name, command, expect, status in [
        ("dottedfolder", "C:\\V1.5\\TOOL.EXE", b"the tool's own\r\n", 0),
        ("nodatafile", "C:\\BARE\\ADAGIFER.EXE", b"Can't open data file C:\\BARE\\ADAGIFER.DAT", 1),
        ("folderasdata", "C:\\FOLDER\\ADAGIFER.EXE",
         b"Can't open data file C:\\FOLDER\\ADAGIFER.DAT", 1),
        ("empty", "C:\\EMPTY\\ADAGIFER.EXE", b"", 0),
        ("nohash", "C:\\NOHASH\\ADAGIFER.EXE", b"", 0),
        ("percentcrlf", "C:\\PERCENT\\ADAGIFER.EXE", b"100%s done\r\r\nnext %n\r\r\n", 0)]:
    step += 1
    cases.append((name, command, "ELSE", at(step), expect, status))

# The AUTOEXEC.BAT lines, in a shell of their own: an entry, a message
# ended by a line end, or nothing at all (an errorlevel of 1 left before).
for folder, expect in [("BIN", None), ("BARE", b"Can't open data file C:\\BARE\\ADAGIFER.DAT\r\n"),
                       ("NONE", b"")]:
    step += 1
    when = at(step)
    cases.append((f"autoexec{folder.lower()}", f"COMMAND /C C:\\{folder}.BAT", "ELSE", when,
                  printed(proverbs, when) if expect is None else expect, None))

# Seconds whose offsets in the big file fall in each range, three of each.
ranges = [(0, 1 << 16), (1 << 16, 1 << 24), (1 << 24, len(big))]
found = {r: 0 for r in ranges}
while min(found.values()) < 3:
    step += 1
    when = at(step)
    o = offset(seed_of(when), len(big))
    for r in ranges:
        if r[0] <= o < r[1] and found[r] < 3:
            found[r] += 1
            cases.append((f"big{o}", "C:\\BIG\\ADAGIFER.EXE", "ELSE", when,
                          printed(big, when), 0))

for when in [(1980, 1, 1, 0, 0, 0), (1980, 2, 29, 12, 0, 1), (1999, 12, 31, 23, 59, 59),
             (2000, 2, 29, 6, 30, 0), (2000, 3, 1, 0, 0, 0), (2024, 12, 31, 23, 59, 58),
             (2038, 1, 19, 3, 14, 7), (2038, 1, 19, 3, 14, 8), (2099, 12, 31, 23, 59, 59),
             (2100, 2, 28, 12, 0, 0), (2100, 3, 1, 12, 0, 0), (2104, 2, 29, 0, 0, 1),
             (2107, 12, 31, 23, 59, 59)]:
    cases.append(("date%04d%02d%02d" % when[:3], "C:\\DATES\\ADAGIFER.EXE", "ELSE", when,
                  printed(dates, when), 0))

lines = ["@echo off", "SET PATH=C:\\UTIL;Z:\\"]
for n, (name, command, cwd, when, expect, status) in enumerate(cases):
    # DOSBox's DOS always exits 0: each errorlevel is kept in a file. A ">"
    # on an IF line makes its file whatever the outcome, so only ">>".
    lines += [f"CD \\{cwd}",
              "C:\\SETTIME.COM %d %d %d %d %d %d" % when,
              f"IF ERRORLEVEL 1 ECHO refused>>C:\\OUT\\{n}.CLK",
              f"{command} >C:\\OUT\\{n}.TXT",
              f"IF ERRORLEVEL 1 ECHO 1>>C:\\OUT\\{n}.ST",
              f"IF ERRORLEVEL 2 ECHO 2>>C:\\OUT\\{n}.ST"]
# (name, folder, expected file): standard output is C:\OUT\name.POS, ten
# bytes, opened at byte 3, and every run prints the same entry.
positioned = [("EMPTYAT", "EMPTYONE", b"0123456789"),
              ("ENTRYAT", "ONE", b"012abc\r\n89")]
lay("EMPTYONE\\ADAGIFER.EXE", program)
lay("EMPTYONE\\ADAGIFER.DAT", b"##")
for name, folder, _ in positioned:
    lay(f"OUT\\{name}.POS", b"0123456789")
    lines += [f"C:\\RUNAT.COM 3 C:\\OUT\\{name}.POS C:\\{folder}\\ADAGIFER.EXE",
              f"IF ERRORLEVEL 1 ECHO 1>>C:\\OUT\\{name}.ST"]
with open(os.path.join(drive, "RUN.BAT"), "wb") as f:
    f.write(("\r\n".join(lines) + "\r\n").encode())

conf = os.path.join(drive, "DOSBOX.CNF")
with open(conf, "w") as f:
    f.write(f"""[sdl]
output=surface
[dosbox]
memsize=16
[cpu]
cycles=max
[mixer]
nosound=true
[midi]
mpu401=none
mididevice=none
[sblaster]
sbtype=none
oplmode=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
[joystick]
joysticktype=none
[serial]
serial1=disabled
serial2=disabled
serial3=disabled
serial4=disabled
[ipx]
ipx=false
[autoexec]
mount c "{drive}"
c:
call RUN.BAT
exit
""")

env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
try:
    subprocess.run(["dosbox", "-conf", conf, "-noconsole"], env=env, timeout=300,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
except subprocess.TimeoutExpired:
    print("DOSBox did not finish the batch within 300 s")
    sys.exit(1)


def read(name):
    path = os.path.join(drive, "OUT", name)
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


passed = failed = 0
for n, (name, command, cwd, when, expect, status) in enumerate(cases):
    out = read(f"{n}.TXT")
    levels = (read(f"{n}.ST") or b"").split()
    got = int(levels[-1]) if levels else 0
    problems = []
    if read(f"{n}.CLK"):
        problems.append("the clock could not be set to %04d-%02d-%02d %02d:%02d:%02d" % when)
    if out != expect:
        problems.append(f"printed {out!r}, not {expect!r}")
    if status is not None and got != status:
        problems.append(f"errorlevel {got}, not {status}")
    if problems:
        failed += 1
        print(f"FAIL {name}: {command} in C:\\{cwd}: " + "; ".join(problems))
    else:
        passed += 1
for name, folder, expect in positioned:
    out = read(f"{name}.POS")
    if out != expect or read(f"{name}.ST"):
        failed += 1
        print(f"FAIL {name}: C:\\{folder}\\ADAGIFER.EXE at byte 3 of ten left {out!r}, "
              f"not {expect!r}" + (", errorlevel 1" if read(f"{name}.ST") else ""))
    else:
        passed += 1
if len(marked) != 1:
    failed += 1
    print(f"FAIL docs/install.md marks {len(marked)} blocks as run here, not one")
if missing:
    failed += 1
    print(f"FAIL README.DOS lacks docs/install.md's AUTOEXEC.BAT lines {missing}")
shutil.rmtree(drive)
print(f"dosbox: {passed} passed, {failed} failed")
sys.exit(1 if failed else 0)
