#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""The rules of the code that HACKING.md gives, held by what each object
of a build imports (nm), not by what its sources say:

- the core (src/entry.cpp, src/offset.cpp, src/main.cpp) allocates
  nothing and calls no function of the C library by name: its objects
  import only what the core and the platform layer (src/platform_*.cpp,
  win32/) define, and the few symbols the compiler and the linker name
  on their own, each listed below with why;
- in check/, what writes to a file or a stream, the system's calls and
  the picker's writers, is imported by the system source
  (check/system_*.cpp) alone; show, standard output's and error's one
  writer, by check/report.cpp alone, whose out and errout call it;
  sendscratch, the copy of --fix's text to standard output inside the
  system, by check/fix.cpp alone; writescratch by check/scratch.cpp
  alone;
- the stages of the check print nothing: of what check/report.cpp
  defines, only the top, where the work begins (check/check.cpp,
  check/fix.cpp, check/main.cpp), imports anything;
- the program and the check run on one thread: no object imports what
  starts another.

Each object's source is the end of its path, as CMake names objects
(CMakeFiles/TARGET.dir/.../src/entry.cpp.o). A rule broken names the
object, the symbol and the rule.

usage: symbols_test.py NM OBJECT..."""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from tally import check, finish  # noqa: E402

core = ("src/entry.cpp", "src/offset.cpp", "src/main.cpp")

# What a core object may import beyond the core and its platform layer:
# the symbols the compiler and the linker name themselves, no routine of
# the C library called by name. The names are nm's, demangled.
compilers = {
    # std::string_view::copy, by the compiler's builtin: the C library's;
    # in the DOS image, where the compiler calls it, dos/runtime.cpp's.
    "memcpy",
    # libgcc's 64-bit remainder, drawoffset's, on 32-bit processors (x86
    # and MIPS; ARM's by its own name); dos/runtime.cpp's in the DOS
    # image.
    "__moddi3", "__aeabi_ldivmod",
    # The libstdc++ hooks src/cxxhooks.cpp gives where libstdc++ is not
    # linked: std::string_view's check of a start, where its copy and
    # substr are not inlined, and the checks of _GLIBCXX_ASSERTIONS.
    "std::__throw_out_of_range_fmt(char const*, ...)",
    "std::__glibcxx_assert_fail(char const*, int, char const*, char const*)",
    # The linker's tables of position-independent code (64-bit POWER's
    # and 32-bit MIPS's by their own names).
    "_GLOBAL_OFFSET_TABLE_", ".TOC.", "_gp_disp",
    # ARM's unwinding personality, which ARM's tables of every function
    # name, and mingw-w64's call of the constructors at main's start.
    "__aeabi_unwind_cpp_pr0", "__main",
}

# The calls that write to a file, a descriptor or a stream: the
# system's and the C and C++ libraries' (a name without a trailing "64"
# or a leading "__imp_"), and the picker's (src/platform.h, and win32/'s
# on Windows).
writers = {
    "write", "writev", "pwrite", "pwritev", "pwritev2", "send", "sendto", "sendmsg", "sendfile",
    "copy_file_range", "splice", "vmsplice", "tee", "fwrite", "fputs", "fputc", "putc", "putchar",
    "puts", "printf", "fprintf", "vprintf", "vfprintf", "dprintf", "vdprintf", "perror",
    "__printf_chk", "__fprintf_chk", "__vprintf_chk", "__vfprintf_chk", "__dprintf_chk",
    "_write", "WriteFile", "WriteConsoleA", "WriteConsoleW", "std::cout", "std::cerr", "std::clog",
    "std::wcout", "std::wcerr", "writeall", "writeout", "writebytes", "writeconsole",
}

# What starts another thread.
threads = {"pthread_create", "thrd_create", "CreateThread", "_beginthread", "_beginthreadex",
           "std::thread::_M_start_thread"}


def source(path):
    """The source an object of CMake's is built from, by the last two
    names of its path: "src/entry.cpp" for .../src/entry.cpp.o."""
    top, name = os.path.split(re.sub(r"\.(?:o|obj)$", "", path))
    return os.path.basename(top) + "/" + name


def plain(symbol):
    """A symbol as the tables above name it: a function without its
    parameters (but the core's hooks), without Windows' "__imp_" and a
    C library's "64"."""
    symbol = re.sub(r"^__imp_", "", symbol)
    if symbol in compilers:
        return symbol
    symbol = re.sub(r"\(.*$", "", symbol)
    return re.sub(r"^([a-z_]+)64$", r"\1", symbol)


def symbols(nm, path):
    """The symbols the object at path imports, and those it defines, each
    by its type, nm's letter ("T" a function of its own): demangled."""
    return listing(subprocess.run([nm, "-C", path], capture_output=True, text=True,
                                  check=True).stdout)


def listing(listed):
    """The symbols imported and defined, by type, in the text nm -C
    prints of an object."""
    imported, defined = set(), {}
    for line in listed.splitlines():
        # An undefined symbol has no address: its line starts with blanks.
        fields = line.split(None, 1 if line[:1].isspace() else 2)
        if fields[:1] == ["U"]:
            imported.add(fields[1])
        elif len(fields) == 3:
            defined[fields[2]] = fields[1]
    return imported, defined


def iscore(src):
    return src in core


def isplatform(src):
    return src.startswith(("src/platform_", "win32/"))


def ischeck(src):
    return src.startswith("check/")


# The rules of check/: which symbols, as plain gives them, the objects of
# which sources alone may import, and what the rule says. The symbols are
# a set, or "report" for what check/report.cpp defines.
checkrules = [
    (writers, ("check/system_posix.cpp", "check/system_win32.cpp"),
     "only the system source writes to a file or a stream"),
    ({"show"}, ("check/report.cpp",), "only out and errout write to standard output and error"),
    ({"sendscratch"}, ("check/fix.cpp",), "only --fix's copyout copies its text to standard output"),
    ({"writescratch"}, ("check/scratch.cpp",), "only scratch.* writes the scratch file"),
    ("report", ("check/report.cpp", "check/check.cpp", "check/fix.cpp", "check/main.cpp"),
     "the stages print nothing: only the top, where the work begins, says what it found"),
]

# The rule of sources and symbols on a few cases: an object's path, its
# source; a symbol, as plain gives it.
sources = [
    ("build/CMakeFiles/picker.dir/src/entry.cpp.o", "src/entry.cpp"),
    ("build-dos/dos/CMakeFiles/adagifer.dir/__/src/main.cpp.obj", "src/main.cpp"),
    ("build/CMakeFiles/adagifer-check.dir/check/main.cpp.o", "check/main.cpp"),
    ("build-dos/dos/CMakeFiles/adagifer.dir/runtime.cpp.obj", "adagifer.dir/runtime.cpp"),
]
plains = [
    ("sendfile64", "sendfile"),
    ("__imp_WriteFile", "WriteFile"),
    ("writeall(int, std::basic_string_view<char, std::char_traits<char> >)", "writeall"),
    ("std::__throw_out_of_range_fmt(char const*, ...)", "std::__throw_out_of_range_fmt(char const*, ...)"),
    ("std::thread::_M_start_thread(std::unique_ptr<std::thread::_State>, void (*)())",
     "std::thread::_M_start_thread"),
    ("fstatfs64", "fstatfs"),
    ("XXH3_64bits_update", "XXH3_64bits_update"),
]


# nm's lines, demangled, as listing reads them: the symbols imported, and
# those defined with their types.
listings = [
    ("                 U out(std::basic_string_view<char, std::char_traits<char> >)\n"
     "0000000000000000 T planted()\n"
     "         U memcpy\n"
     "00000010 W std::basic_string_view<char, std::char_traits<char> >::copy(char*, unsigned int, "
     "unsigned int) const\n",
     {"out(std::basic_string_view<char, std::char_traits<char> >)", "memcpy"},
     {"planted()": "T", "std::basic_string_view<char, std::char_traits<char> >::copy(char*, "
      "unsigned int, unsigned int) const": "W"}),
]


def checkcases():
    """The rules of sources and symbols hold on their cases."""
    for listed, imported, defined in listings:
        check(listing(listed) == (imported, defined), f"nm's lines read as {listing(listed)}")
    for path, src in sources:
        check(source(path) == src, f"the object {path} is of {source(path)}, not {src}")
    for symbol, name in plains:
        check(plain(symbol) == name, f"the symbol {symbol} is {plain(symbol)}, not {name}")


def checkcore(imports, defined):
    """The core's objects import only the core's, the platform layer's
    and the compiler's symbols."""
    own = set().union(*(defined[p] for p in defined if iscore(source(p)) or isplatform(source(p))))
    for path in sorted(p for p in imports if iscore(source(p))):
        broken = sorted(s for s in imports[path] - own if plain(s) not in compilers)
        check(not broken, f"{path}: the core imports {'; '.join(broken)}: neither the core's, "
              "its platform layer's nor what the compiler or the linker names (the core calls "
              "no function of the C library by name and allocates nothing)")


def checkcheck(imports, defined):
    """The objects of check/ keep its rules."""
    report = {name for p in defined if source(p) == "check/report.cpp"
              for name, kind in defined[p].items() if kind == "T"}
    for names, allowed, rule in checkrules:
        for path in sorted(p for p in imports if ischeck(source(p))):
            if source(path) in allowed:
                continue
            broken = sorted(s for s in imports[path]
                            if (s in report if names == "report" else plain(s) in names))
            check(not broken, f"{path}: imports {'; '.join(broken)}: {rule}")


def main():
    nm, objects = sys.argv[1], sys.argv[2:]
    checkcases()
    listed = {p: symbols(nm, p) for p in objects}
    imports = {p: listed[p][0] for p in objects}
    defined = {p: listed[p][1] for p in objects}
    built = {source(p) for p in objects}
    for src in core:
        check(src in built, f"no object of {src} among the {len(objects)} given")
    if any(ischeck(s) for s in built):
        for src in ("check/report.cpp", "check/fix.cpp", "check/scratch.cpp"):
            check(src in built, f"no object of {src} among check/'s")
        check(any(s.startswith("check/system_") for s in built), "no object of check/system_*.cpp")
    checkcore(imports, defined)
    checkcheck(imports, defined)
    for path in sorted(imports):
        broken = sorted(s for s in imports[path] if plain(s) in threads)
        check(not broken, f"{path}: imports {'; '.join(broken)}: one thread")
    finish("symbols_test")


main()
