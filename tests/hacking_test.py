#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""HACKING.md held to the tree it maps. Its rules, on the text in
backticks:

- a file: a name without blanks that holds a "/" or ends in a source's
  extension. With a "/" it is a path from the top of the tree (ending in
  "/", a folder that holds files); without, a file of that name anywhere
  in it. "*" matches as in the shell; a name holding NAME is a pattern
  for a new file and is not looked for;
- a function: names in backticks followed by "in" or "(" and files in
  backticks ("`seed`, `draw` in `src/offset.cpp`"): each name is defined
  or declared in one of those files;
- a step of CI: a row of the table under "Every check CI runs", its
  first cell a step's name as `.ci/run` gives it to `step`, each command
  in backticks in its second cell (an option alone is none) one that
  the step runs, word for word, not the start or end of a longer word
  (in its own lines or in a function of the script that it calls).
  Every step of `.ci/run` has its row;
- names (its section "Names"): in a sample of the tree, each identifier
  of the core's sources, macros and the library's names aside, is
  lower-case words and digits, each type that check/ declares is a
  capital, then lower-case words and digits, and each enum it declares
  is an enum class.

Each failure names HACKING.md's line and what it claims.

usage: hacking_test.py SOURCE"""

import fnmatch
import os
import re
import sys

from tally import check, finish

extensions = ("cpp", "h", "py", "cmake", "md", "json", "txt", "S", "ld", "c")
filelike = re.compile(r"[\w.*-]+\.(?:" + "|".join(extensions) + r")$")
ident = r"`([A-Za-z_]\w*)`"
fileref = r"`([^`\s]+)`"
separator = r"(?:\s*,\s*|\s+and\s+|\s*/\s*)"
functions = re.compile(ident + r"(?:" + separator + ident + r")*" + r"(?:\s+in\s+|\s*\(\s*)" +
                       fileref + r"(?:" + separator + fileref + r")*")


def isfile(token):
    """Whether a text in backticks names a file of the tree."""
    return (not re.search(r"\s", token) and not token.startswith("/") and
            ("/" in token or filelike.match(token) is not None))


def tree(root):
    """The tree's files, each by its path from the top, without the
    folders of builds and of git."""
    paths = []
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith((".git", "build"))]
        top = os.path.relpath(folder, root)
        paths += [os.path.normpath(os.path.join(top, f)) for f in files]
    return paths


def found(paths, token):
    """The files of the tree that a file's name in HACKING.md stands for."""
    if token.endswith("/"):
        return [p for p in paths if p.startswith(token)]
    if "/" in token:
        return [p for p in paths if fnmatch.fnmatchcase(p, token)]
    return [p for p in paths if fnmatch.fnmatchcase(os.path.basename(p), token)]


def defines(path, name):
    """Whether the source at path defines or declares name."""
    with open(path, encoding="utf-8") as f:
        return declares(f.read(), name, path.endswith((".cmake", "CMakeLists.txt")))


def declares(text, name, cmake):
    """Whether the source text declares name: a function, a constant, a
    type, or in CMake a variable, function or target; in C++ after any
    attributes, in shell as name()."""
    if cmake:
        return re.search(r"\b(?:set|option|function|macro|add_library|add_executable)\(\s*" +
                         name + r"\b", text) is not None
    head = r"(?:\[\[[^\]]*\]\]\s*)*(?:[\w:<>,*&]+[\s*&]+)+"
    for line in text.splitlines():
        line = line.strip()
        if re.match(r"(?:(?:return|if|while|for|else|case|switch)\b|\*\s)", line):
            continue
        if re.match(head + name + r"\s*[(=\[{;]", line) or re.match(name + r"\(\)\s*\{", line):
            return True
    return False


# The rule of declarations on small sources: text, name, whether CMake,
# whether declared.
declarations = [
    ("long readat(int handle, std::int64_t offset);", "readat", False, True),
    ("constexpr bool validutf8(std::string_view text)", "validutf8", False, True),
    ("using window = std::array<char, windowsize + 1>;", "window", False, True),
    ("[[noreturn]] void abort()", "abort", False, True),
    ("[[gnu::noinline]] static void list(Findings &f,", "list", False, True),
    ("step() { printf '%s' \"$*\"; }", "step", False, True),
    ("def check(ok, what):", "check", False, True),
    ("set(core ${PROJECT_SOURCE_DIR}/src/entry.cpp)", "core", True, True),
    ("function(debiandate out iso)", "debiandate", True, True),
    ("add_library(picker STATIC ${core} ${platform})", "picker", True, True),
    ('option(ADAGIFER_SANITIZE "Build with the sanitizers" OFF)', "ADAGIFER_SANITIZE", True, True),
    ("long readat(int handle, std::int64_t offset);", "read", False, False),
    ("\treturn fail(\"Can't open data file \", stem);", "fail", False, False),
    ("\tif (fillwindow(handle, 0, buffer) < 0)", "fillwindow", False, False),
    ("int handle = openfile(path);", "openfile", False, False),
    (" * bool seed(std::uint16_t s) is the generator's start", "seed", False, False),
    ("target_sources(adagifer PRIVATE ${core})", "core", True, False),
]


def checkdeclarations():
    """The rule of declarations holds on its table of cases."""
    for text, name, cmake, declared in declarations:
        check(declares(text, name, cmake) == declared,
              f"the rule of declarations says `{name}` is{'' if declared else ' not'} declared in: {text}")


def lineof(text, at):
    """The line number of the offset at in text."""
    return text.count("\n", 0, at) + 1


def checkfiles(paths, hacking):
    """Every file HACKING.md names is in the tree."""
    for m in re.finditer(r"`([^`\n]+)`", hacking):
        token = m.group(1)
        if isfile(token) and "NAME" not in token:
            check(found(paths, token),
                  f"HACKING.md:{lineof(hacking, m.start())}: `{token}` names no file of the tree")


def checkfunctions(root, paths, hacking):
    """Every function named before its file is defined in that file."""
    for m in functions.finditer(hacking):
        text = m.group(0)
        names = [n for n in re.findall(r"`([^`]+)`", text) if not isfile(n)]
        tokens = [t for t in re.findall(r"`([^`]+)`", text) if isfile(t)]
        if any("NAME" in t for t in tokens):
            continue
        sources = [os.path.join(root, p) for t in tokens for p in found(paths, t)]
        where = " / ".join(tokens)
        for name in names:
            check(any(defines(p, name) for p in sources),
                  f"HACKING.md:{lineof(hacking, m.start())}: `{name}` is not defined in {where}")


def steps(script):
    """The steps of .ci/run, each name with the text it runs: its own
    lines but comments, whitespace and continued lines joined, with the
    bodies of the script's functions that it calls."""
    script = re.sub(r"\\\n", " ", script)
    script = re.sub(r"^\s*#.*\n", "", script, flags=re.M)
    bodies = dict(re.findall(r"^(\w+)\(\) \{\n(.*?)^\}", script, re.M | re.S))
    parts = re.split(r'^step "([^"]+)"\n', script, flags=re.M)
    named = {}
    for name, text in zip(parts[1::2], parts[2::2]):
        for function, body in bodies.items():
            if re.search(r"(?:^|[\s;&|(])" + function + r"\b", text, re.M):
                text += "\n" + body
        named[name] = " ".join(text.split())
    return named


def runs(text, command):
    """Whether the text of a step runs command: its words, not the start
    or the end of longer ones."""
    words = re.escape(" ".join(command.split()))
    return re.search(r"(?<![\w.-])" + words + r"(?![\w./-])", text) is not None


# The rule of commands on small steps: the step's text, a command,
# whether the step runs it.
commands = [
    ("cmake --preset s390x >/dev/null && ctest --preset s390x", "ctest --preset s390x", True),
    ('python3 "$OLDPWD/tests/packages.py" 1700000000 ./*.deb', "tests/packages.py", True),
    ("for target in window path draw; do", "for target in window path draw", True),
    ("cmake --preset s390x >/dev/null", "cmake --preset s39", False),
    ("cmake --build build-glibc -j", "cmake --build build", False),
    ("run-clang-tidy-14 -quiet", "clang-tidy-14 -quiet", False),
    ("# then ctest --preset s390x\ntrue", "ctest --preset s390x", False),
]


def checkcommands():
    """The rule of commands holds on its table of cases."""
    for text, command, ran in commands:
        check(runs(steps('step "s"\n' + text + "\n")["s"], command) == ran,
              f"the rule of commands says `{command}` is{'' if ran else ' not'} run by: {text}")


def checksteps(hacking, script):
    """Every step HACKING.md lists is one .ci/run runs, with the commands
    written for it, and every step .ci/run runs is listed."""
    ran = steps(script)
    section = re.search(r"^## Every check CI runs\n(.*?)(?=^## |\Z)", hacking, re.M | re.S)
    check(section is not None, "HACKING.md has no section \"Every check CI runs\"")
    if section is None:
        return
    listed = set()
    for m in re.finditer(r"^\|(.*)\|$", section.group(1), re.M):
        cells = [c.strip() for c in m.group(1).split("|")]
        if len(cells) < 2 or cells[0] in ("step", "") or set(cells[0]) <= set("-"):
            continue
        at = f"HACKING.md:{lineof(hacking, section.start(1) + m.start())}"
        name = cells[0]
        listed.add(name)
        check(name in ran, f"{at}: the step \"{name}\" is not one that .ci/run runs")
        # An option alone, such as `--fix`, names what a command does.
        written = [c for c in re.findall(r"`([^`]+)`", cells[1]) if not c.startswith("-")]
        for command in written:
            check(name not in ran or runs(ran[name], command),
                  f"{at}: the step \"{name}\" of .ci/run does not run `{command}`")
    for name in ran:
        check(name in listed, f"HACKING.md does not list the step \"{name}\" of .ci/run")


# The naming rule that HACKING.md gives, on a sample of the tree: the
# files a row holds (patterns as for HACKING.md's files), what it looks
# at, the pattern every name must match, and what the rule says.
lowerwords = r"[a-z][a-z0-9]*"
capitalised = r"[A-Z][a-z0-9]*"
nothing = r"(?!)"
namerules = [
    (["src/entry.*", "src/offset.*", "src/main.cpp"], "identifiers", lowerwords,
     "short lower-case words, without underscores"),
    (["check/*.h", "check/*.cpp"], "types", capitalised, "a capital, then lower-case words"),
    (["check/*.h", "check/*.cpp"], "enums", nothing, "enum classes"),
]

# C++'s own words that hold an underscore.
keywords = {"static_cast", "reinterpret_cast", "const_cast", "dynamic_cast", "static_assert",
            "thread_local", "char8_t", "char16_t", "char32_t"}


def code(text):
    """C++ text without its comments, literals and preprocessor lines."""
    text = re.sub(r"//[^\n]*|/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r'"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', " ", text)
    return re.sub(r"^\s*#.*$", " ", text, flags=re.M)


def identifiers(text):
    """The identifiers of C++ text that it may choose itself: none of the
    library's (after std::, or members after . and ->) or the language's."""
    text = re.sub(r"\bstd(?:::\w+)+", " ", code(text))
    text = re.sub(r"(?:\.|->)\s*\w+", " ", text)
    return [n for n in re.findall(r"\b[A-Za-z_]\w*", text) if n not in keywords]


def types(text):
    """The types that C++ text declares: structs, enums, classes, aliases."""
    text = code(text)
    return (re.findall(r"\b(?:struct|class|enum(?:\s+class)?)\s+(\w+)\s*(?:\{|:[^:]|$)", text, re.M) +
            re.findall(r"\busing\s+(\w+)\s*=", text))


def enums(text):
    """The enums that C++ text declares that are no enum classes."""
    return re.findall(r"\benum\s+(?!class\b|struct\b)(\w+)\s*(?:\{|:[^:]|$)", code(text), re.M)


looks = {"identifiers": identifiers, "types": types, "enums": enums}

# The naming rule on small sources: what is looked at, the text, the
# names that break the rule of lower-case words or of capitals.
namecases = [
    ("identifiers", "long numread = file.read(file.from, 0, room);", lowerwords, []),
    ("identifiers", "int num_read = static_cast<int>(n);", lowerwords, ["num_read"]),
    ("identifiers", "std::int64_t numRead = std::string_view::npos;", lowerwords, ["numRead"]),
    ("identifiers", "#define ADAGIFER_DOS 1\nint x; // Not_This", lowerwords, []),
    ("identifiers", 'writeout("Can\'t_Open"); text.remove_prefix(1);', lowerwords, []),
    ("types", "struct Counts {\n\tstruct stat file;", capitalised, []),
    ("types", "struct seedrun {\nusing held = int;\nenum class Mode : int {", capitalised,
     ["seedrun", "held"]),
    ("enums", "enum Kind { none };\nenum class Level { note };\nenum Match : int {", nothing,
     ["Kind", "Match"]),
    ("enums", "enum struct Mode { a };\n// enum Old {", nothing, []),
]


def breaking(look, text, pattern):
    """The names of text, as look finds them, that pattern does not match."""
    return [n for n in looks[look](text) if not re.fullmatch(pattern, n)]


def checknamecases():
    """The naming rule holds on its table of cases."""
    for look, text, pattern, broken in namecases:
        check(breaking(look, text, pattern) == broken,
              f"the naming rule finds {breaking(look, text, pattern)}, not {broken}, in: {text}")


def checknames(root, paths):
    """The tree's sample keeps the naming rule."""
    for patterns, look, pattern, rule in namerules:
        for p in sorted({p for token in patterns for p in found(paths, token)}):
            with open(os.path.join(root, p), encoding="utf-8") as f:
                broken = sorted(set(breaking(look, f.read(), pattern)))
            check(not broken, f"{p}: {look} not {rule}: {', '.join(broken)}")


def main():
    root = sys.argv[1]
    with open(os.path.join(root, "HACKING.md"), encoding="utf-8") as f:
        hacking = f.read()
    with open(os.path.join(root, ".ci", "run"), encoding="utf-8") as f:
        script = f.read()
    paths = tree(root)
    checkdeclarations()
    checkcommands()
    checkfiles(paths, hacking)
    checkfunctions(root, paths, hacking)
    checksteps(hacking, script)
    checknamecases()
    checknames(root, paths)
    finish("hacking_test")


main()
