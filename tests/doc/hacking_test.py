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
- a step of CI: `.ci/run STEP` in backticks names a step that
  `.ci/run --list` lists, and every step it lists is a function of the
  script;
- a failed step of CI: a run of .ci/run that fails ends with the line
  "step NAME failed:" and the command that failed, or what the step
  found wrong, and a status other than 0; checked on failures planted
  in a copy of the script, through commands that stand in for the
  build's tools, and in a step planted there;
- the folders of tests/: each is named (`tests/NAME/`), and its
  CMakeLists.txt labels its tests NAME;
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
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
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


def liststeps(root):
    """The steps that .ci/run --list names."""
    listed = subprocess.run(["bash", os.path.join(root, ".ci", "run"), "--list"],
                            capture_output=True, text=True, check=True).stdout
    return [line.split()[0] for line in listed.splitlines() if line.strip()]


def checksteps(hacking, script, listed):
    """Every step HACKING.md names is one that .ci/run lists, and every
    step it lists is a function of the script."""
    check(listed, ".ci/run --list lists no step")
    for m in re.finditer(r"`\.ci/run ([^`\s]+)", hacking):
        name = m.group(1)
        check(name.startswith("-") or name.isupper() or name in listed,
              f"HACKING.md:{lineof(hacking, m.start())}: `.ci/run {name}` is no step of .ci/run --list")
    for name in listed:
        check(re.search(r"^" + re.escape(name) + r"\(\) \{", script, re.M) is not None,
              f".ci/run lists the step {name}, of no function of that name")


# The commands that stand in for the build's tools in a copy of .ci/run:
# each succeeds and does nothing, and dpkg-query finds every package
# installed, so that no step installs one.
STANDINS = {"cmake": "", "ctest": "", "cpack": "", "run-clang-tidy-14": "", "cppcheck": "",
            "x86_64-w64-mingw32-g++-posix": "echo /usr/lib/gcc/x86_64-w64-mingw32/12/libgcc.a",
            "dpkg-query": "echo install ok installed"}


def failing(pattern):
    """A stand-in that fails where its arguments match the shell pattern,
    its blanks matching blanks."""
    escaped = pattern.replace(" ", "\\ ")
    return f'case "$*" in {escaped}) echo "planted failure: $*" >&2; exit 1;; esac'


# The build trees that the analysis reads its compile databases from.
DATABASES = {f"{tree}/compile_commands.json": "[]"
             for tree in ("build", "build-fuzz", "build-windows", "build-dos")}

# A cmake whose install (--install BUILD --prefix PREFIX) leaves a
# program that ends with 3.
INSTALLSFAILING = """if [ "$1" = --install ]; then
	mkdir -p "$DESTDIR$4/bin" && printf '#!/bin/sh\\nexit 3\\n' >"$DESTDIR$4/bin/adagifer"
	chmod +x "$DESTDIR$4/bin/adagifer"
fi"""

# The fuzz targets, built: the window's fails on an input of the largest
# length the step lets it try, which it leaves as the step's artifact.
FUZZING = {f"build-fuzz/fuzz/{target}_fuzz": "#!/bin/sh\necho Done 1 runs in 0 second(s)\n"
           for target in ("path", "draw", "check", "fix")}
FUZZING["build-fuzz/fuzz/window_fuzz"] = (
    "#!/bin/sh\nhead -c 8192 /dev/zero >build-fuzz/artifacts/window-crash\n"
    "echo '==1==ERROR: planted'\nexit 1\n")

# Where a step is planted in the copy: before the script reads its
# arguments.
PLANT = 'if [ "${1:-}" = --list ]; then'

# Failures planted in .ci/run, and the arguments it refuses or answers
# with its usage alone: the arguments it is run with; the body of
# the step "planted" where it has one; the stand-ins that differ from
# STANDINS; the files the copy's tree holds; and the run's exit status
# and last line, a pattern.
FAILURES = (
    (["rpmpackage"], None, {"ctest": failing("--preset rpm")}, {}, 1,
     r"step rpmpackage failed: ctest --preset rpm"),
    (["dos"], None, {"cmake": failing("--build build-dos-assertions*")},
     {"build-dos/CMakeCache.txt": ""}, 1,
     r"step dos failed: cmake --build build-dos-assertions --target adagifer > /dev/null"),
    (["ports"], None, {"cmake": failing("--build --preset sparc64*")}, {}, 1,
     r"step ports failed: the port sparc64 did not build"),
    (["rpmpackage", "s390x"], None, {"ctest": failing("--preset s390x")}, {}, 1,
     r'step s390x failed: ctest --preset "\$1", in crosstested s390x'),
    (["i386"], None, {"cmake": failing("--build --preset i386 -j")}, {}, 1,
     r'step i386 failed: cmake --build --preset "\$1" -j, in crosstested i386'),
    (["processors"], None, {"cmake": failing("--build --preset powerpc *")}, {}, 1,
     r'step processors failed: cmake --build --preset "\$preset" -j \$\{2:\+--target\} "\$\{@:2\}", '
     r"in presetbuild powerpc adagifer adagifer-check"),
    (["planted"], 'helper() { test "$1" = b; }\nhelper "a \'b"', {}, {}, 1,
     r'step planted failed: test "\$1" = b, in helper a\\ \\\'b'),
    (["analysis"], None, {"run-clang-tidy-14": failing("*/1 *")}, DATABASES, 1,
     r"step analysis failed: run-clang-tidy-14 -quiet -p \S+/1 \S+"),
    (["plaininstall"], None, {"cmake": INSTALLSFAILING}, {}, 1,
     r"step plaininstall failed: \S+/opt/my apps/bin/adagifer ended with 3"),
    (["fuzz"], None, {}, FUZZING, 1, r"step fuzz failed: the fuzz target window_fuzz failed"),
    (["planted"], "(cd / && false; echo went on)", {}, {}, 1, r"step planted failed: false"),
    (["planted"], "local out\nout=$(true && false && true)", {}, {}, 1,
     r"step planted failed: out=\$\(true && false && true\)"),
    (["planted"], "printf x | false | cat", {}, {}, 1,
     r"step planted failed: printf x \| false \| cat \(exit statuses [0-9]+ 1 0\)"),
    (["nosuch"], None, {}, {}, 2, r"\.ci/run: no step nosuch \(\.ci/run --list names them\)"),
    (["tests", ""], None, {}, {}, 2, r"\.ci/run: no step  \(\.ci/run --list names them\)"),
    (["--help"], None, {}, {}, 0, r"\.ci/run +runs every step, in the order below"),
)


def ranfailing(root, args, body, standins, files):
    """The exit status and output of a copy of .ci/run, in a tree of its
    own, run with args: the step planted of body where there is one, the
    stand-ins of STANDINS and standins ahead of the system's commands on
    PATH, and the files given."""
    with tempfile.TemporaryDirectory() as top:
        shutil.copytree(os.path.join(root, ".ci"), os.path.join(top, ".ci"))
        script = os.path.join(top, ".ci", "run")
        if body is not None:
            with open(script, encoding="utf-8") as f:
                text = f.read()
            planted = f'step planted "a planted failure"\nplanted() {{\n{body}\n}}\n'
            with open(script, "w", encoding="utf-8") as f:
                f.write(text.replace(PLANT, planted + PLANT, 1))
        bindir = os.path.join(top, "standins")
        os.mkdir(bindir)
        for name, text in {**STANDINS, **standins}.items():
            with open(os.path.join(bindir, name), "w", encoding="utf-8") as f:
                f.write(f"#!/bin/sh\n{text}\nexit 0\n")
            os.chmod(os.path.join(bindir, name), 0o755)
        for name, text in files.items():
            path = os.path.join(top, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            if name.endswith("_fuzz"):
                os.chmod(path, 0o755)
        # What the script makes with mktemp and leaves on failure is the
        # tree's too.
        os.mkdir(os.path.join(top, "tmp"))
        env = {**os.environ, "PATH": bindir + os.pathsep + os.environ["PATH"],
               "TMPDIR": os.path.join(top, "tmp")}
        done = subprocess.run(["bash", script, *args], cwd=top, env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True, timeout=120)
        return done.returncode, done.stdout


def checkfailures(root, script):
    """Each planted failure ends .ci/run with its status and last line."""
    check(PLANT in script, f".ci/run has no line {PLANT!r} to plant a step before")
    for args, body, standins, files, status, last in FAILURES:
        code, out = ranfailing(root, args, body, standins, files)
        lines = out.splitlines() or [""]
        case = f".ci/run {' '.join(args)}" + (f" planting {body!r}" if body else "")
        check(code == status and re.fullmatch(last, lines[-1]) is not None,
              f"{case} ended with {code}, its last line {lines[-1]!r}, not {status} and {last!r}:\n"
              + "\n".join(lines[-12:]))


def checkfolders(root, hacking):
    """Each folder of tests/ is named in HACKING.md and labels its tests
    with its name. ctest gives a folder's label to the tests that it runs
    in the folder's build directory alone: no test of it, in the folder
    or below, is given a WORKING_DIRECTORY."""
    top = os.path.join(root, "tests")
    for name in sorted(os.listdir(top)):
        if not os.path.isdir(os.path.join(top, name)) or name.startswith("__"):
            continue
        check(f"`tests/{name}/`" in hacking, f"HACKING.md does not name the folder tests/{name}/")
        with open(os.path.join(top, name, "CMakeLists.txt"), encoding="utf-8") as f:
            labels = re.search(r"set_property\(DIRECTORY PROPERTY LABELS (\w+)\)", f.read())
        check(labels is not None and labels.group(1) == name,
              f"tests/{name}/CMakeLists.txt labels its tests {labels and labels.group(1)}, not {name}")
        for folder, _, files in os.walk(os.path.join(top, name)):
            if "CMakeLists.txt" not in files:
                continue
            path = os.path.join(folder, "CMakeLists.txt")
            with open(path, encoding="utf-8") as f:
                elsewhere = [n for n, line in enumerate(f, 1) if "WORKING_DIRECTORY" in line.split("#")[0]]
            check(not elsewhere, f"{os.path.relpath(path, root)}: lines {elsewhere}: a test run elsewhere "
                  f"than its folder's build directory, which ctest does not label {name}")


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
    checkfiles(paths, hacking)
    checkfunctions(root, paths, hacking)
    checksteps(hacking, script, liststeps(root))
    checkfailures(root, script)
    checkfolders(root, hacking)
    checknamecases()
    checknames(root, paths)
    finish("hacking_test")


main()
