#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""A plain install's manual pages under a prefix that holds a blank, a
quote and a hyphen, given whole or relative to the folder the install
runs in, as man and mandoc show them: the description names the program
and its collection with that prefix as it is, whole, each on one
line and its blanks unstretched (mandoc shows them as no-break spaces),
FILES names the collection on a line of its own, as it is; the page
lints clean; and the commands of the example of a second collection,
pasted into sh as shown, link the installed program under another name
that prints the collection given it: the example that man/adagifer.6
marks as run here, its program the one installed. Every link of the
guides installed beside the pages (share/doc/adagifer/) leads to a
file of the install, to a heading of it where it names one. Each page,
as man and mandoc show it 80 columns wide, fits in them: its examples
too, which no reader breaks.

usage: pages_test.py BUILD SOURCE"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tally import check, finish  # noqa: E402
import blocks  # noqa: E402

RIDDLE = "what has keys but opens no lock"


def shown(reader, page, width=200):
    """The page as reader (man or mandoc) shows it, width columns wide,
    without its bold and underlining."""
    if reader == "man":
        command = ["man", "-l", page]
    else:
        command = ["mandoc", "-T", "utf8", "-O", f"width={width}", page]
    env = dict(os.environ, MANWIDTH=str(width), MANPAGER="cat", PAGER="cat", LC_ALL="C.UTF-8")
    done = subprocess.run(command, capture_output=True, text=True, env=env)
    check(done.returncode == 0, f"{reader} failed on {page}: {done.stderr}")
    return re.sub(".\b", "", done.stdout)


def pasted(lines, home, work):
    """What sh prints for the lines, run in work with HOME home and its
    bin/ first on PATH."""
    env = dict(os.environ, HOME=home, PATH=os.path.join(home, "bin") + os.pathsep + os.environ["PATH"])
    done = subprocess.run(["sh", "-c", "\n".join(lines)], cwd=work, env=env,
                          capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


# Each install's prefix, in the scratch folder: a folder to give it
# relative to, where the install runs, or None to give it whole. A
# relative prefix lies under the folder the install runs in, which the
# pages name.
PREFIXES = ((None, os.path.join("my apps", "it's-here")), ("work dir", os.path.join("rel apps", "it's-there")))


def main():
    build, source = os.path.abspath(sys.argv[1]), sys.argv[2]
    # The example the page marks as run here, a line a pattern, the
    # program's path any.
    mine = blocks.marked(os.path.join(source, "man", "adagifer.6"), "tests/doc/pages_test.py")
    check(len(mine) == 1, f"man/adagifer.6 marks {len(mine)} examples as run here, not one")
    marked = [re.escape(line).replace(re.escape("@ADAGIFER_MAN_LINKED@"), ".+")
              for line in (mine[0].text.splitlines() if mine else [])]
    readers = [reader for reader in ("man", "mandoc") if shutil.which(reader)]
    check(readers, "neither man nor mandoc is installed")
    scratch = tempfile.mkdtemp()
    try:
        for number, (at, name) in enumerate(PREFIXES):
            cwd = os.path.join(scratch, at or "")
            os.makedirs(cwd, exist_ok=True)
            prefix = os.path.join(cwd, name)
            given = name if at else prefix
            done = subprocess.run(["cmake", "--install", build, "--prefix", given],
                                  capture_output=True, text=True, cwd=cwd)
            check(done.returncode == 0, f"cmake --install --prefix {given} failed: {done.stderr}")
            homes = os.path.join(scratch, f"homes {number}")
            os.mkdir(homes)
            installed(prefix, readers, marked, homes)
            guides(prefix)
    finally:
        shutil.rmtree(scratch)
    for page in sorted(glob.glob(os.path.join(source, "man", "*.6"))):
        for reader in readers:
            wide = [line for line in shown(reader, page, 80).splitlines() if len(line) > 80]
            check(not wide, f"{reader}: {os.path.relpath(page, source)} 80 columns wide has lines "
                            f"wider, which the terminal breaks:\n" + "\n".join(wide))
    finish("pages_test")


def installed(prefix, readers, marked, homes):
    """The pages installed under prefix as readers show them, linted, their
    example held to the lines' patterns marked and pasted into sh in a home
    of each reader's own, made in the folder homes."""
    page = os.path.join(prefix, "share/man/man6/adagifer.6")
    program = os.path.join(prefix, "bin/adagifer")
    lint = subprocess.run(["groff", "-man", "-ww", "-z", page], capture_output=True, text=True)
    check(lint.stderr == "", f"groff's warnings on the page: {lint.stderr}")
    if "mandoc" in readers:
        lint = subprocess.run(["mandoc", "-T", "lint", page], capture_output=True, text=True)
        check(lint.stdout + lint.stderr == "", f"mandoc's lint of the page: {lint.stdout}")
    for reader in readers:
        text = shown(reader, page)
        # A blank of a path in the text is one that does not break, a
        # no-break space to mandoc.
        inline = [re.escape(path).replace(r"\ ", "[ \u00a0]") for path in (program, program + ".DAT")]
        named = inline[0] + r"\s+reads\s+" + inline[1] + ","
        check(re.search(named, text), f"{reader}: the page names the program and its "
              f"collection otherwise than {program}: {text[:2000]}")
        files = text[text.index("FILES"):text.index("EXAMPLES")]
        check(f"\n{' ' * 7}{program}.DAT\n" in files, f"{reader}: FILES names {files!r}")
        example = text[text.index("A second collection"):].splitlines()[1:]
        example = [line.strip() for line in example if line.strip()][:len(marked)]
        check(len(example) == len(marked) and all(re.fullmatch(m, line) for m, line in zip(marked, example)),
              f"{reader}: the example shown, {example}, is not the one marked as run here")
        home = os.path.join(homes, reader)
        work = os.path.join(home, "work")
        os.makedirs(os.path.join(home, "bin"))
        os.makedirs(work)
        with open(os.path.join(work, "my-riddles.txt"), "w") as f:
            f.write(f"#{RIDDLE}")
        status, out = pasted(example, home, work)
        check(status == 0 and out == RIDDLE,
              f"{reader}: the example {example} pasted into sh ended with {status}: {out!r}")
        link = os.path.join(home, "bin/riddles")
        target = os.readlink(link) if os.path.islink(link) else None
        check(target == program, f"{reader}: the example's link is to {target}")


def guides(prefix):
    """Every link of the guides installed under prefix that is no web
    address leads to a file of the install, to a heading where it names
    one: the sources' tree is not there to link into."""
    docs = os.path.join(prefix, "share", "doc", "adagifer")
    names = sorted(n for n in os.listdir(docs) if n.endswith(".md")) if os.path.isdir(docs) else []
    check(names, f"no guide installed in {docs}")
    for name in names:
        for target, why in blocks.broken(os.path.join(docs, name)):
            check(False, f"share/doc/adagifer/{name}: a link to {target}, {why} in the install")


if __name__ == "__main__":
    main()
