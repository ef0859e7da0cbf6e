# SPDX-License-Identifier: ISC
"""The blocks of the documents: the fenced blocks of a Markdown file and
the examples (.EX to .EE) of a manual page, each with the mark that says
who runs it.

In Markdown a mark is an HTML comment on the line right above the fence,
in a page a roff comment (.\\") above the example's .RS or .EX:

- "run by PATH": the test at PATH runs the block (and says so itself,
  by blocks.marked);
- ".ci/run STEP": CI's step STEP runs its commands as written;
- "not run: WHY" (or "not run as written: WHY"): it cannot run here;
- "file NAME": the text of a file NAME, which the transcripts after it
  in the document read.

A block fenced as console is a transcript, which commands_test.py runs:
lines "$ command" (continued by lines "> "), each followed by what it
prints, and "[N]" where it ends with status N."""

import os
import re
from dataclasses import dataclass


@dataclass
class Block:
    path: str    # the document
    line: int    # the line of its first line of text
    lang: str    # the fence's info string ("" for a page's example)
    mark: str    # the mark's words, "" where there is none
    text: str    # the block's lines, each ending in a line end
    intro: str   # the paragraph above it, joined into one line


def fenced(path):
    """The fenced blocks of the Markdown file at path, and the lines of
    any block indented instead (which no reader of the test can mark)."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    found, indented, i = [], [], 0
    while i < len(lines):
        m = re.match(r"^```(\S*)\s*$", lines[i])
        if not m:
            if (lines[i].startswith("    ") and i > 0 and lines[i - 1] == ""
                    and not lines[i].lstrip().startswith(("- ", "|"))):
                indented.append(i + 1)
            i += 1
            continue
        start = i
        end = next((k for k in range(i + 1, len(lines)) if lines[k] == "```"), len(lines))
        above = start - 1
        mark = ""
        cm = re.fullmatch(r"<!-- (.*) -->", lines[above]) if above >= 0 else None
        if cm:
            mark = cm.group(1)
            above -= 1
        while above >= 0 and lines[above] == "":
            above -= 1
        para = []
        while above >= 0 and lines[above] != "" and not lines[above].startswith("```"):
            para.insert(0, lines[above])
            above -= 1
        found.append(Block(path, start + 2, m.group(1), mark,
                           "".join(line + "\n" for line in lines[start + 1:end]), " ".join(para)))
        i = end + 1
    return found, indented


def unroff(line):
    """A line of a page's example as a reader pastes it."""
    for escape, byte in (("\\-", "-"), ("\\e", "\\"), ("\\(aq", "'"), ("\\(dq", '"'),
                         ("\\(ti", "~"), ("\\&", ""), ("\\%", "")):
        line = line.replace(escape, byte)
    return line


def examples(path):
    """The examples of the section EXAMPLES of the page at path."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    found, section, mark = [], "", ""
    for i, line in enumerate(lines):
        if line.startswith(".SH"):
            section = line[4:].strip('"')
        if section != "EXAMPLES":
            continue
        m = re.fullmatch(r'\.\\" (.*)', line)
        if m:
            mark = m.group(1)
        elif line == ".EX":
            end = lines.index(".EE", i)
            found.append(Block(path, i + 2, "", mark,
                               "".join(unroff(k) + "\n" for k in lines[i + 1:end]), ""))
            mark = ""
    return found


def slug(heading):
    """The anchor of a heading, as GitHub makes it."""
    return re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")


def broken(path):
    """The links of the Markdown file at path that lead to no file, or to
    no heading of it where they name one, each with which it is; web
    addresses aside."""
    with open(path, encoding="utf-8") as f:
        text = re.sub(r"```.*?```", "", f.read(), flags=re.S)
    found = []
    for target in re.findall(r"\]\(([^)\s]+)\)", text):
        if re.match(r"[a-z]+:", target):
            continue
        name, _, anchor = target.partition("#")
        file = os.path.normpath(os.path.join(os.path.dirname(path), name)) if name else path
        if not os.path.exists(file):
            found.append((target, "no file"))
        elif anchor and os.path.isfile(file):
            with open(file, encoding="utf-8") as f:
                heads = {slug(h) for h in re.findall(r"^#+ (.*)$", f.read(), re.M)}
            if anchor not in heads:
                found.append((target, "no such heading"))
    return found


def marked(path, who):
    """The blocks of the document at path that the mark "run by who"
    gives to who to run."""
    blocks = examples(path) if path.endswith(".6") else fenced(path)[0]
    return [b for b in blocks if b.mark == "run by " + who]
