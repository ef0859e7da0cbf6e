#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""adagifer.exe under Wine, its standard output a console, a file and a
pipe, and adagifer-check.exe beside it on a console. Started by plain wine in a terminal (a tmux pane, in a UTF-8
locale), a program's standard handles are a console, which Wine shows on
that terminal; what the pane then holds (capture-pane) is what a person
reads. Entries and messages in valid UTF-8 must read right there, long
ones whole; other bytes go out as bytes, read in the console's code
page. Redirected, the output must be the bytes with every LF as CR LF.
(wineconsole, a console of its own window, needs a display and is not
used.)

adagifer-check.exe is the one beside ADAGIFER.EXE.

usage: winconsole_test.py ADAGIFER.EXE WINE [WINE ARGUMENTS...]"""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from tally import check, finish

program, wine = sys.argv[1], sys.argv[2:]
root = tempfile.mkdtemp(prefix="winconsole.")


def lay(folder, entry=None):
    """A copy of the program in folder, with a collection whose every run
    prints entry, or none."""
    path = os.path.join(root, folder)
    os.makedirs(path)
    shutil.copy(program, os.path.join(path, "adagifer.exe"))
    if entry is not None:
        with open(os.path.join(path, "adagifer.DAT"), "wb") as f:
            f.write(b"#" + entry + b"#" + entry)
    return os.path.join(path, "adagifer.exe")


def onscreen(exe, *args):
    """The pane's text, wrapped lines joined, after exe ran in it."""
    socket = os.path.join(root, f"tmux.{time.monotonic_ns()}")
    command = " ".join(map(shlex.quote, wine + [exe, *args]))
    env = {"LANG": "C.UTF-8", "TERM": "screen", "PATH": "/usr/bin:/bin",
           "HOME": os.environ.get("HOME", "/")}
    line = " ".join(f"{k}={shlex.quote(v)}" for k, v in env.items())
    subprocess.run(["tmux", "-S", socket, "-f", "/dev/null", "new-session", "-d", "-x", "200",
                    "-y", "50", f"env -i {line} {command}; s=$?; echo; echo STATUS=$s; sleep 60"],
                   check=True)
    screen = ""
    for _ in range(150):
        time.sleep(0.2)
        screen = subprocess.run(["tmux", "-S", socket, "capture-pane", "-p", "-J", "-S", "-"],
                                capture_output=True, text=True).stdout
        if "STATUS=" in screen:
            break
    subprocess.run(["tmux", "-S", socket, "kill-server"], stderr=subprocess.DEVNULL)
    return screen


def native(path):
    return "Z:" + path.replace("/", "\\")


words = "Café “naïve” — 日本語, Grüße, ½ × π ≤ ∞"
# Longer than a piece of the console writer's, in characters of one to
# three bytes, and short enough to be printed whole from any offset of a
# collection that holds it twice.
long = "".join(f"{i:02d} {words}\n" for i in range(30))
assert len(long.encode()) < 2040
cases = [("utf8", words + "\n", [words]),
         ("long", long, long.strip().split("\n")),
         ("crlf", "one\r\ntwo\r\n", ["one", "two"])]
for name, entry, lines in cases:
    screen = onscreen(lay(name, entry.encode()))
    shown = [l.rstrip() for l in screen.split("\n")]
    check(shown[:len(lines)] == lines and "STATUS=0" in screen, f"{name} on the console:\n{screen}")

# A message with a path outside ASCII.
folder = "gr\u00fc\u00dfe \u65e5\u672c"
exe = lay(folder)
screen = onscreen(exe)
expected = "Can't open data file " + native(os.path.join(root, folder, "adagifer.DAT"))
check(screen.split("\n")[0].rstrip() == expected and "STATUS=1" in screen,
      f"the message on the console, not {expected!r}:\n{screen}")

# Not UTF-8: the bytes, each shown as the code page has it, none left out.
screen = onscreen(lay("cp1252", b"caf\xe9 au lait, \x93quoted\x94\n"))
check(re.match(r"caf\S au lait, .?quoted.?\n", screen) and "STATUS=0" in screen,
      f"bytes that are not UTF-8 on the console:\n{screen}")

# An entry the window cuts inside a character. The collection is one "#"
# and 4096 bytes of lines of "€" (three bytes each): but for one offset,
# a run prints the bytes from the file's start up to the window's end,
# which mostly falls inside a "€". What comes before the cut must still
# read as characters; the cut bytes may show as anything. Runs in other
# seconds land elsewhere, until one cuts a character.
exe = lay("cut")
with open(os.path.join(root, "cut", "adagifer.DAT"), "wb") as f:
    f.write(b"#" + (("€" * 10 + "\n") * 133).encode()[:4096])
cuts = 0
for _ in range(12):
    second = int(time.time())
    screen = onscreen(exe)
    shown = screen[:screen.find("STATUS=")].rstrip("\n").replace("\n", "")
    body = shown[:-1] if shown and shown[-1] != "€" else shown
    check(set(body) <= {"€"} and "STATUS=0" in screen, f"an entry cut inside a character:\n{screen}")
    if body != shown:
        cuts += 1
        break
    while int(time.time()) == second:
        time.sleep(0.05)
check(cuts == 1, "no run cut a character")

# adagifer-check names files outside ASCII right, on standard output and
# on standard error.
checker = os.path.join(os.path.dirname(program), "adagifer-check.exe")
path = os.path.join(root, folder, "donn\u00e9es \u65e5\u672c.DAT")
with open(path, "wb") as f:
    f.write(b"#one\n#two\n")
screen = onscreen(checker, native(path))
expected = native(path) + ": 10 bytes, 2 entries of 4 to 4 bytes"
check(screen.split("\n")[0].rstrip() == expected and "STATUS=0" in screen,
      f"the check's summary on the console, not {expected!r}:\n{screen}")
# Its histogram of the odds in block characters on the console, in "#"
# down a pipe.
bars = [l for l in screen.split("\n")
        if re.match(r" +(never printed|[\d.]+(-[\d.]+)? times even( or more)?) +\d+ entr", l)]
check(bars and all("\u2588" in l for l in bars if not l.rstrip().endswith(" 0 entries")),
      f"the check's odds in block characters on the console:\n{screen}")
piped = subprocess.run(wine + [checker, native(path)], capture_output=True,
                       stdin=subprocess.DEVNULL, env=dict(os.environ, LANG="C.UTF-8")).stdout
check(b"\xe2\x96" not in piped and b" ##" in piped, f"the check's odds in \"#\" down a pipe: {piped!r}")
missing = native(os.path.join(root, folder, "\u00e9t\u00e9.DAT"))
screen = onscreen(checker, missing)
expected = f"adagifer-check: {missing}: cannot-open: cannot be opened: No such file or directory"
check(screen.split("\n")[0].rstrip() == expected and "STATUS=2" in screen,
      f"the check's message on the console, not {expected!r}:\n{screen}")

# --fix of a collection of more than the 64 KiB the check writes at a
# time, a character of three bytes across that boundary, every line read
# right; a line that is not UTF-8 among them goes as its bytes alone.
def collection(pad):
    lines = [f"#{'x' * pad}0000 {words}".encode(), b"#caf\xe9 au lait"]
    while sum(len(l) + 1 for l in lines) < 66000:
        lines.append(f"#{len(lines):04d} {words}".encode())
    return b"".join(l + b"\n" for l in lines)
pad = next(p for p in range(40) if collection(p)[65536] & 0xc0 == 0x80)
text = collection(pad)
assert text[65535:65538].decode() in words
with open(os.path.join(root, "long.DAT"), "wb") as f:
    f.write(text)
screen = onscreen(checker, "--fix", native(os.path.join(root, "long.DAT")))
shown = [l.rstrip() for l in screen.split("\n")]
lines = text.split(b"\n")[:-1]
right = [l.decode() for l in lines if l != b"#caf\xe9 au lait"]
check(shown[:1] + shown[2:len(lines)] == right and re.fullmatch(r"#caf\S au lait", shown[1])
      and "STATUS=0" in screen, f"the check's --fix on the console:\n{screen}")

# Redirected to a file and to a pipe: the bytes, every LF as CR LF.
env = dict(os.environ, LANG="C.UTF-8")
for name, entry, _ in cases:
    exe = os.path.join(root, name, "adagifer.exe")
    want = entry.encode().replace(b"\n", b"\r\n")
    with open(os.path.join(root, "out"), "wb") as f:
        status = subprocess.run(wine + [exe], stdout=f, stdin=subprocess.DEVNULL, env=env).returncode
    with open(os.path.join(root, "out"), "rb") as f:
        got = f.read()
    check(got == want and status == 0, f"{name} to a file: {got!r}, status {status}")
    r = subprocess.run(wine + [exe], capture_output=True, stdin=subprocess.DEVNULL, env=env)
    check(r.stdout == want and r.returncode == 0, f"{name} to a pipe: {r.stdout!r}")

shutil.rmtree(root)
finish("winconsole")
