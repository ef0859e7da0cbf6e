#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Every block of the README, of docs/ and of the manual pages' EXAMPLES
is run, or says beside it who runs it or why it cannot run here (the
marks of tests/doc/blocks.py); a block with none fails.

- A transcript (a block fenced as console) runs command by command, as
  a terminal runs them: each "$ command" in sh, on a terminal of its own
  whose locale is UTF-8, in a scratch folder that is also HOME, with the
  built programs installed in ~/.local/bin (the first folder of PATH) and
  the sources' data/ beside, and the clock of every run at SECOND, set
  through strace, so that adagifer's draw is known. What the command
  prints must be the lines below it, and its status 0, or N where the
  last of them is "[N]". The files a document gives ("file NAME") are
  written into its folder as they come; a document's transcripts run in
  order in one folder.
- An example that the page marks "run by tests/doc/commands_test.py"
  runs as a script (sh -eu) in such a folder, which holds the files the
  pages' examples read (FIXTURES) and ~/bin, and must end with 0.
- ".ci/run STEP": each line of the block (a comment "# ..." after it
  aside) is, in order, in a line of the function STEP of .ci/run, the
  functions it calls written out with their arguments, ">/dev/null"
  aside.
- "run by PATH": PATH is a test of the tree that takes its blocks by
  their mark (blocks.marked), and so holds itself to running each.
- "not run: WHY": WHY is given.

The README's install table: each command of its middle column is in a
block of the section of docs/install.md that its row links to, and each
name there in that section. Every link between the documents leads to a
file, and to a heading of it where it names one.

usage: commands_test.py SOURCE ADAGIFER ADAGIFER-CHECK STRACE"""

import glob
import os
import pty
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import fcntl

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tally import check, finish  # noqa: E402
import blocks  # noqa: E402

SOURCE, ADAGIFER, CHECK, STRACE = sys.argv[1:5]
# 2026-01-01 00:00:00 UTC: the second every transcript's runs read.
SECOND = 1767225600
ME = "tests/doc/commands_test.py"
# The files the pages' examples read, as the test writes them: a
# collection with a flaw that --fix mends.
FIXTURES = {"riddles.txt": "#What has keys but opens no lock?\n    A piano.\n"
                           "#What has hands but cannot clap?\n    A clock.\n#"}


def rel(path):
    return os.path.relpath(path, SOURCE)


def scratch():
    """A scratch folder, HOME, with the programs in ~/.local/bin and the
    sources' data/."""
    home = tempfile.mkdtemp(prefix="adagifer-commands.")
    bindir = os.path.join(home, ".local", "bin")
    os.makedirs(bindir)
    for program in (ADAGIFER, CHECK):
        shutil.copy(program, bindir)
    shutil.copy(os.path.join(SOURCE, "data", "adagifer.DAT"), bindir)
    shutil.copytree(os.path.join(SOURCE, "data"), os.path.join(home, "data"))
    return home


def environment(home):
    return {"HOME": home, "PATH": os.path.join(home, ".local", "bin") + ":/usr/bin:/bin",
            "LANG": "C.UTF-8", "TZ": "UTC", "TERM": "dumb"}


def clocked():
    """strace's words that make each time system call give SECOND."""
    stored = struct.pack("<q", SECOND).hex()
    return [STRACE, "-f", "-qq", "-o", "/dev/null", "-e", "trace=time", "-e",
            f"inject=time:retval={SECOND}:poke_exit=@arg1={stored}"]


def onterminal(command, home):
    """What command prints in sh on a terminal of 80 columns, its line
    ends as a file has them, and its status."""
    leader, follower = pty.openpty()
    fcntl.ioctl(follower, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
    child = subprocess.Popen(clocked() + ["sh", "-c", command], cwd=home, env=environment(home),
                             stdin=follower, stdout=follower, stderr=follower, start_new_session=True)
    os.close(follower)
    out = b""
    while True:
        ready, _, _ = select.select([leader], [], [], 60)
        if not ready:
            child.kill()
            out += b"(no output for a minute: killed)\n"
            break
        try:
            chunk = os.read(leader, 65536)
        except OSError:
            break
        if not chunk:
            break
        out += chunk
    os.close(leader)
    status = child.wait()
    return out.decode("utf-8", "replace").replace("\r\n", "\n"), status


def transcript(block, home):
    """Runs a transcript's commands in home, each held to what it shows."""
    lines = block.text.split("\n")[:-1]
    i = 0
    while i < len(lines):
        where = f"{rel(block.path)}:{block.line + i}"
        if not lines[i].startswith("$ "):
            check(False, f"{where}: a transcript's line that follows no command: {lines[i]}")
            i += 1
            continue
        command = lines[i][2:]
        i += 1
        while i < len(lines) and lines[i].startswith("> "):
            command += "\n" + lines[i][2:]
            i += 1
        shown = []
        while i < len(lines) and not lines[i].startswith("$ "):
            shown.append(lines[i])
            i += 1
        status = 0
        if shown and re.fullmatch(r"\[\d+\]", shown[-1]):
            status = int(shown.pop()[1:-1])
        want = "".join(line + "\n" for line in shown)
        got, ended = onterminal(command, home)
        check(got == want and ended == status,
              f"{where}: $ {command}\n  shows:\n{want}  [{status}]\n  prints:\n{got}  [{ended}]")


def script(block, home):
    """Runs a page's example as a script in home: it must end with 0."""
    done = subprocess.run(clocked() + ["sh", "-euc", block.text], cwd=home, env=environment(home),
                          stdin=subprocess.DEVNULL, capture_output=True, text=True)
    check(done.returncode == 0, f"{rel(block.path)}:{block.line}: the example ended with "
                                f"{done.returncode}:\n{block.text}{done.stdout}{done.stderr}")


def functions(text):
    """The functions of a shell script: name, and the lines of its body."""
    found = {}
    for m in re.finditer(r"^(\w+)\(\) \{ (.*); \}$", text, re.M):
        found[m.group(1)] = [m.group(2)]
    for m in re.finditer(r"^(\w+)\(\) \{\n(.*?)^\}$", text, re.M | re.S):
        found[m.group(1)] = m.group(2).split("\n")
    return found


def written(name, args, found, depth=0):
    """The lines function name runs with args, the script's functions it
    calls written out, each without blanks around it and >/dev/null."""
    lines = []
    for line in found.get(name, []):
        for k, arg in enumerate(args, 1):
            line = line.replace(f'"${k}"', arg).replace(f"${k}", arg)
        line = re.sub(r"\s*>/dev/null", "", line).strip()
        words = line.split()
        if words and words[0] in found and depth < 3:
            lines += written(words[0], words[1:], found, depth + 1)
        else:
            lines.append(line)
    return lines


def command(line):
    """A block's line without the comment after it."""
    return re.sub(r"\s+#\s.*$", "", line).strip()


def stepped(block, found):
    """The block's lines are, in order, in lines of its step."""
    step = block.mark.split()[1] if len(block.mark.split()) == 2 else ""
    where = f"{rel(block.path)}:{block.line}"
    check(step in found, f"{where}: .ci/run has no step {step!r}")
    if step not in found:
        return
    runs = written(step, [], found)
    at = 0
    for line in block.text.split("\n"):
        if not command(line):
            continue
        k = next((k for k in range(at, len(runs)) if command(line) in runs[k]), None)
        check(k is not None, f"{where}: `.ci/run {step}` does not run, after its line {at}: {command(line)}")
        at = k + 1 if k is not None else at


def byanother(block):
    """The test a mark names takes its blocks by their mark."""
    who = block.mark.removeprefix("run by ")
    path = os.path.join(SOURCE, who)
    where = f"{rel(block.path)}:{block.line}"
    ok = os.path.isfile(path) and "marked(" in open(path, encoding="utf-8").read()
    check(ok, f"{where}: {who} is no test that runs the blocks marked for it")


def judge(block, home, found):
    """Runs or checks one block by its mark."""
    mark, where = block.mark, f"{rel(block.path)}:{block.line}"
    if block.lang == "console" and not mark:
        transcript(block, home)
    elif mark.startswith("file "):
        with open(os.path.join(home, mark[5:]), "w", encoding="utf-8") as f:
            f.write(block.text)
    elif mark.startswith(".ci/run "):
        stepped(block, found)
    elif mark == "run by " + ME and block.path.endswith(".6"):
        script(block, home)
    elif mark.startswith("run by "):
        byanother(block)
    elif re.match(r"not run(?: as written)?: \S", mark):
        pass
    else:
        check(False, f"{where}: a block that is run by no test and says not why: "
                     f"{block.text.splitlines()[0] if block.text else ''}")


def links(path):
    """Every link of a document to another resolves, to a heading where
    it names one."""
    for target, why in blocks.broken(path):
        check(False, f"{rel(path)}: a link to {target}, {why}")


def section(path, anchor):
    """The text of the section of path under the heading of anchor."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    start = next((i for i, l in enumerate(lines) if l.startswith("#") and blocks.slug(l.lstrip("#")) == anchor), None)
    if start is None:
        return ""
    level = len(lines[start]) - len(lines[start].lstrip("#"))
    end = next((i for i in range(start + 1, len(lines))
                if re.match(r"#{1,%d} " % level, lines[i])), len(lines))
    return "\n".join(lines[start:end])


def table():
    """The README's install table, row by row, held to docs/install.md."""
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        install = f.read().split("\n## Install\n", 1)[-1].split("\n## ", 1)[0]
    rows = [l for l in install.split("\n") if l.startswith("| ") and not l.startswith("| System")]
    check(len(rows) > 1, "README.md: no install table")
    for row in rows:
        cells = row.strip("|").split(" | ")
        link = re.search(r"\]\(docs/install\.md#([^)]+)\)", cells[-1])
        check(link is not None, f"README.md: the install row of {cells[0]} links to no section of docs/install.md")
        if not link:
            continue
        text = section(os.path.join(SOURCE, "docs", "install.md"), link.group(1))
        lines = [command(l) for b in re.findall(r"```\S*\n(.*?)```", text, re.S) for l in b.split("\n")]
        for span in re.findall(r"`([^`]+)`", cells[1]):
            if " " in span:
                check(any(span in l for l in lines), f"README.md: {cells[0]}: `{span}` is in no block "
                                                     f"of docs/install.md#{link.group(1)}")
            else:
                check(span in text, f"README.md: {cells[0]}: `{span}` is not in docs/install.md#{link.group(1)}")


def main():
    with open(os.path.join(SOURCE, ".ci", "run"), encoding="utf-8") as f:
        found = functions(f.read())
    documents = ([os.path.join(SOURCE, "README.md")] + sorted(glob.glob(os.path.join(SOURCE, "docs", "*.md"))))
    for path in documents:
        home = scratch()
        mine, indented = blocks.fenced(path)
        for line in indented:
            check(False, f"{rel(path)}:{line}: an indented block, which no mark can say who runs")
        for block in mine:
            judge(block, home, found)
        shutil.rmtree(home)
        links(path)
    for path in sorted(glob.glob(os.path.join(SOURCE, "man", "*.6"))):
        home = scratch()
        os.makedirs(os.path.join(home, "bin"))
        for name, text in FIXTURES.items():
            with open(os.path.join(home, name), "w", encoding="utf-8") as f:
                f.write(text)
        for block in blocks.examples(path):
            judge(block, home, found)
        shutil.rmtree(home)
    table()
    finish("commands")


main()
