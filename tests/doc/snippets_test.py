#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""The start-up snippets of docs/shells.md, in the shells they are written for,
started for real inside tmux with a home of Debian's default dotfiles, one
tmux server a shell and the shells side by side: each interactive shell,
login or not, prints one entry, once, and leaves its status at 0 for its
first prompt, also in every error mode the shell has set above the
snippet or on its command line (csh's -e, under which a piped-in script
must still run); with the program installed without its data file it prints the
message on a line of its own and the shell goes on; with the program
installed nowhere it prints nothing; with PATH empty it still finds the
program in ~/.local/bin or /usr/games and says no word of error. The
installed program is hidden from those runs in a mount namespace of their
own, with empty folders over /usr/games and /usr/local/bin.
Non-interactive shells, on a terminal or a pipe (scripts, given by
name, piped in or redirected from a file, login shells given a command),
interactive ones whose output is a pipe, and shells started on a
terminal with their output to a pipe print nothing. ksh93 and mksh, ENV
set or not, and yash keep the prompt their own start-up files give them,
and every error mode, and set -u above the lines of ~/.profile, pass
without a word of error. A
snippet read twice by one shell prints once. The variant of the day,
under faketime and with the sh family's strictest options (set -euC, an
alias of mkdir that talks), prints at 23:59:50, not again at 23:59:55,
and again at 00:00:10 the next day, keeping a folder named YYYY-MM-DD of
the last day alone; with a file where its folder should be it prints
every time and says no word of error; an XDG_STATE_HOME that is not
absolute is ignored; of four shells started at once, one prints; with
HOME unset and set -eu it prints every time, keeps no day, and goes on.
A bash login shell in a home of only ~/.bashrc and docs/shells.md's
~/.bash_profile prints too, and a bash function named adagifer outlives
the snippets. shellcheck finds
nothing in the sh snippets. The blocks that docs/shells.md, the README
and the manual page mark as run here are those it runs: the README's
and the manual page's, bash's and zsh's snippet. The Windows package's
text must hold the PowerShell
snippet, which is not run (there is no PowerShell here): its test of the
command line, a regular expression that Python reads as .NET does, is
held to a table of PowerShell's command lines.

usage: snippets_test.py SOURCE (local PROGRAM | package)
  local: the program is installed in ~/.local/bin, with a collection of
         one entry; package: it is /usr/games/adagifer, and root's PATH,
         which lacks /usr/games, is used."""

import concurrent.futures
import glob
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tally import check, finish  # noqa: E402
import blocks as documents  # noqa: E402

source, mode = sys.argv[1:3]
SHELLS = os.path.join(source, "docs", "shells.md")
ME = "tests/doc/snippets_test.py"
MARK = "one entry, printed at start-up"
ROOTPATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
program = sys.argv[3] if mode == "local" else "/usr/games/adagifer"
HIDDEN = ["/usr/games", "/usr/local/bin"]


# The blocks of docs/shells.md that were taken, by their line.
taken = {}


def blocks(intro, count=1):
    """The first count blocks after the line of docs/shells.md that starts
    with intro."""
    lines = open(SHELLS).read().split("\n")
    start = next(i for i, l in enumerate(lines) if l.startswith(intro)) + 1
    found = [b for b in documents.fenced(SHELLS)[0] if b.line > start][:count]
    for b in found:
        taken[b.line] = b
    return [b.text for b in found]


def snippet(intro):
    return blocks(intro)[0]


# The Windows package's text holds the PowerShell snippet.
powershell = snippet("For a proverb at every new PowerShell")
with open(os.path.join(source, "packaging", "win32", "README.txt")) as f:
    check(powershell in re.sub(r"(?m)^    ", "", f.read()),
          "packaging/win32/README.txt lacks docs/shells.md's PowerShell snippet")

# PowerShell's arguments after the program, and whether the snippet
# prints a proverb for them: PowerShell's parameters by any prefix it
# takes, after -, -- or /, in any case; the values of those that take one
# are values, whatever they look like; a command or script ends the
# parameters, and prints nothing unless -NoExit came before it; of
# -NonInteractive and -Interactive, the last given holds.
commandlines = [
    ([], True), (["-NoLogo"], True), (["-nologo"], True), (["-NoProfile", "-NoLogo"], True),
    (["-Login"], True), (["-l"], True), (["-Interactive"], True), (["-i"], True),
    (["-NoExit"], True), (["-noe"], True), (["-sta"], True), (["-mta"], True), (["-"], True),
    (["-ExecutionPolicy", "Bypass"], True), (["-ex", "Bypass"], True), (["-ep", "Bypass"], True),
    (["-WorkingDirectory", "C:\\work"], True), (["-wd", "~"], True), (["-wo", "D:\\"], True),
    (["-WorkingDirectory", "C:\\My Files"], True), (["-WorkingDirectory", "-c"], True),
    (["-WorkingDirectory", "-NonInteractive"], True), (["-wd", "x.ps1"], True),
    (["-ConfigurationName", "Restricted"], True), (["-config", "x"], True),
    (["-ConfigurationFile", "x.pssc"], True), (["-CustomPipeName", "pipe"], True),
    (["-cus", "p"], True), (["-WindowStyle", "Maximized"], True), (["-w", "Hidden"], True),
    (["-OutputFormat", "Text"], True), (["-o", "XML"], True), (["-of", "Text"], True),
    (["-InputFormat", "Text"], True), (["-inp", "XML"], True), (["-if", "Text"], True),
    (["-SettingsFile", "s.json"], True), (["-settings", "s.json"], True),
    (["-EncodedArguments", "AAAA"], True), (["-ea", "AAAA"], True), (["-encodeda", "AAAA"], True),
    (["-Version", "5.1"], True), (["-PSConsoleFile", "x.psc1"], True),
    (["/NoLogo"], True), (["--nologo"], True), (["/ExecutionPolicy", "Bypass"], True),
    (["-File", "-"], True), (["-f", "-"], True),
    (["-NoExit", "-Command", "Import-Module x"], True), (["-noe", "-c", "cd C:\\"], True),
    (["-NoExit", "-File", "setup.ps1"], True), (["-NoExit", "setup.ps1"], True),
    (["-NoExit", "-EncodedCommand", "ZQBjAGgAbwA="], True),
    (["-NoExit", "-Command", "x", "-NonInteractive"], True),
    (["-ExecutionPolicy", "Bypass", "-NoExit", "-Command", "x"], True),
    (["-NonInteractive", "-Interactive"], True), (["-noni", "-i"], True),
    (["-noni", "-in", "-NoLogo"], True), (["-noni", "-if", "XML", "-i"], True),
    (["-NonInteractive"], False), (["-noni"], False), (["-nonin"], False),
    (["/noninteractive"], False), (["--NonInteractive"], False),
    (["-NoLogo", "-NonInteractive"], False), (["-NoExit", "-NonInteractive"], False),
    (["-NonInteractive", "-NoExit"], False), (["-ExecutionPolicy", "Bypass", "-NonInteractive"], False),
    (["-i", "-noni"], False), (["-noni", "-i", "-noni"], False), (["-noni", "-wd", "-i"], False),
    (["-noni", "-inp", "Text"], False), (["-noni", "-c", "-i"], False), (["-noni", "-i", "x.ps1"], False),
    (["-Command", "Get-Date"], False), (["-c", "Get-Date"], False), (["-co", "x"], False),
    (["-com", "x"], False), (["-comma", "x"], False), (["/c", "x"], False),
    (["--command", "x"], False), (["-COMMAND", "x"], False), (["-Command", "-"], False),
    (["-CommandWithArgs", "x", "y"], False), (["-cwa", "x"], False),
    (["-File", "x.ps1"], False), (["-f", "x.ps1"], False), (["-fi", "x.ps1"], False),
    (["-FILE", "x.ps1"], False), (["-File", "x.ps1", "-NoExit"], False),
    (["-EncodedCommand", "ZQBjAGgAbwA="], False), (["-e", "ZQ=="], False), (["-ec", "ZQ=="], False),
    (["-enc", "ZQ=="], False), (["-encoded", "ZQ=="], False), (["-encodedcommand", "ZQ=="], False),
    (["x.ps1"], False), (["Get-Date"], False), (["C:\\scripts\\x.ps1", "-Verbose"], False),
    (["-NoLogo", "x.ps1"], False), (["-NoProfile", "-ExecutionPolicy", "Bypass", "-File", "x.ps1"], False),
    (["-ExecutionPolicy", "Bypass", "x.ps1"], False), (["-wd", "C:\\", "-c", "dir"], False),
    (["-ConfigurationName", "x", "-Command", "y"], False),
    (["-WindowStyle", "Hidden", "-File", "x.ps1"], False), (["-inp", "Text", "-c", "x"], False),
    (["-Interactive", "-c", "x"], False), (["-in", "-c", "x"], False), (["-o", "XML", "-e", "ZQ=="], False),
    (["-Version", "2", "-File", "x.ps1"], False),
]
# The expression as the snippet assigns it, its quoted pieces joined, and
# applied as the snippet applies it: to the arguments one a line, in any case.
pieces = re.search(r"^\$scripted = ((?:'[^']*' \+\n\s*)*'[^']*')$", powershell, re.M)
check(pieces is not None, "the PowerShell snippet assigns no $scripted")
check('Select-Object -Skip 1) -join "`n"' in powershell and
      "[regex]::IsMatch($shellargs, $scripted, 'IgnoreCase, CultureInvariant')" in powershell,
      "the PowerShell snippet applies $scripted otherwise")
if pieces:
    scripted = re.compile("".join(re.findall(r"'([^']*)'", pieces.group(1))), re.I)
    for args, proverb in commandlines:
        quiet = scripted.search("\n".join(args)) is not None
        check(quiet != proverb, f"PowerShell {' '.join(args)}: "
                                f"{'no proverb' if quiet else 'a proverb'}")

# Each shell's snippets (every shell, once a day), the files they go in
# and what else the home holds for it, how it starts as a login shell,
# what it is given for its status, its error modes, and the environment a
# shell started by its login shell has; homeless: the arguments and
# environment that make it read its start-up file where HOME is unset;
# twice=False where a shell reads its file once, whatever else reads it;
# made: the folders a shell makes the first time it starts.
SH = blocks("For bash, zsh and the POSIX shells", 2)
CSH = blocks("For tcsh and csh", 2)
FISH = blocks("For fish, as its greeting", 2)
ELVISH = blocks("For elvish, in", 2)
XONSH = blocks("For xonsh, in", 2)
BASHLOGIN = snippet("For bash login shells")
PROFILE = snippet("For the POSIX shells to read")
KSHFIRST = snippet("For ksh93 and mksh, above it in `~/.shrc`")
KSHLAST = snippet("And at the end of `~/.kshrc` or `~/.mkshrc`")
YASHRC = snippet("For yash, in `~/.yashrc`")
ERRTRAP = "trap 'exit 1' ERR"
shells = {
    "bash": dict(code=SH, rc=".bashrc", errexits=["set -e", "set -o errexit", ERRTRAP],
                 homeless=(["--rcfile", "{rc}"], {})),
    "zsh": dict(code=SH, rc=".zshrc", errexits=["set -e", "setopt err_exit", ERRTRAP]),
    "dash": dict(code=SH, rc=".shrc", more={".profile": PROFILE}, env="ENV",
                 errexits=["set -e", "set -o errexit"], homeless=([], {"ENV": "{rc}"})),
    # posh reads no ENV: a login posh reads ~/.shrc from ~/.profile, and
    # no other posh reads a file.
    "posh": dict(code=SH, rc=".shrc", more={".profile": PROFILE}, loginonly=True,
                 errexits=["set -e"], strict="set -euC"),
    "ash": dict(argv=["busybox", "ash"], code=SH, rc=".shrc", more={".profile": PROFILE},
                env="ENV", errexits=["set -e"], homeless=([], {"ENV": "{rc}"})),
    # ksh93 and mksh read ~/.shrc through ENV, as started by a login
    # shell, and it reads their own file first; where ENV is unset, they
    # read their own file, which reads ~/.shrc: both keep the prompt that
    # their own file gives them.
    "ksh": dict(code=SH, rc=".shrc", head=KSHFIRST, more={".profile": PROFILE, ".kshrc": KSHLAST},
                env="ENV", ownfile=True, errexits=["set -e", ERRTRAP],
                homeless=([], {"ENV": "{rc}"})),
    "mksh": dict(code=SH, rc=".shrc", head=KSHFIRST, more={".profile": PROFILE, ".mkshrc": KSHLAST},
                 env="ENV", ownfile=True, errexits=["set -e", ERRTRAP],
                 homeless=([], {"ENV": "{rc}"})),
    # yash without a ~/.yashrc reads its own defaults, whose prompt the
    # ~/.yashrc of docs/shells.md keeps. Their prompt function ends the shell under
    # set -e (its read meets the end of its input) and complains under
    # set -u: the error modes are undone after the snippet.
    "yash": dict(code=SH, rc=".shrc", more={".yashrc": YASHRC}, ownfile=True,
                 tail="set +euC\nset +o errreturn\n",
                 errexits=["set -e", "set -o errreturn"], homeless=(["--rcfile={rc}"], {})),
    # csh's error mode is a flag of its command line: -e ends the shell at
    # any command that fails, in an if's condition and before || too.
    "tcsh": dict(code=CSH, rc=".cshrc", status="echo STATUS=$status", nologinc=True,
                 errflags=["-e"]),
    "csh": dict(code=CSH, rc=".cshrc", status="echo STATUS=$status", nologinc=True,
                errflags=["-e"]),
    # fish's greeting says where it runs in private mode, which the
    # snippet's greeting must say as well.
    "fish": dict(code=FISH, rc=".config/fish/functions/fish_greeting.fish",
                 status="echo STATUS=$status", ownflags=["--private"]),
    # elvish and xonsh keep no status for the first prompt: the echo shows
    # the prompt is there.
    "elvish": dict(code=ELVISH, rc=".config/elvish/rc.elv", status="echo STATUS=(num 0)",
                   login=None, twice=False),
    # xonsh's first start makes its history folder with no care for another
    # xonsh making it too: shells started at once get a home it has run in.
    "xonsh": dict(code=XONSH, rc=".xonshrc", status="print('STATUS=0')",
                  errexits=["$RAISE_SUBPROC_ERROR = True"], pipedin=False, twice=False,
                  made=[".local/share/xonsh/history_json"]),
}
for shell, s in shells.items():
    s.setdefault("argv", [shell])
    s.setdefault("status", "echo STATUS=$?")
    s.setdefault("errexits", [])
    s.setdefault("errflags", [])
    s.setdefault("ownflags", [])
    s.setdefault("more", {})
    s.setdefault("head", "")
    s.setdefault("tail", "")
    s.setdefault("made", [])
    # The sh family's variant of the day runs with every option that has
    # broken a snippet (unset variables, noclobber) and an alias that
    # makes mkdir talk (posh has no aliases).
    s.setdefault("strict", "set -euC\nalias mkdir='mkdir -pv'" if s["code"] is SH else
                 (s["errexits"] or [""])[0])
    s.setdefault("login", s["argv"] + ["-l"])
    s["argv"] = [shutil.which(s["argv"][0]) or s["argv"][0]] + s["argv"][1:]
    if s["login"]:
        s["login"] = [s["argv"][0]] + s["login"][1:]
FAKETIME = next(iter(glob.glob("/usr/lib/*/faketime/libfaketime.so.1")), "libfaketime.so.1")
ERRORS = re.compile(r"not found|no such|can.t |cannot|error|exception|warning|denied|undefined|"
                    r"not set|unbound", re.IGNORECASE)


def lint():
    """shellcheck's findings on the sh snippets, as sh and as bash."""
    out = ""
    for code in SH + [BASHLOGIN, PROFILE, KSHFIRST, KSHLAST]:
        for dialect in ("sh", "bash"):
            # SC1090: the lines for ~/.profile and ~/.bash_profile source the
            # user's own files, which shellcheck cannot follow; a directive
            # in the snippets would be one more line for every user to paste.
            run = subprocess.run(["shellcheck", "-s", dialect, "-e", "SC1090", "-"], input=code,
                                 capture_output=True, text=True)
            out += run.stdout + run.stderr
    return out


def home(shell, install, variant=0, errexit="", bare=False, code=True, skel=True, twice=False,
         profile="", own=False):
    """A home of Debian's default dotfiles (none where bare) with the
    shell's snippet of variant (0 every shell, 1 once a day) in place,
    errexit set above it where given (below what the snippet's file
    reads first, and undone after it where the shell's own files need
    it), profile above the lines of ~/.profile; where own,
    Debian's dotfiles alone. install: "yes" (in ~/.local/bin
    with a collection of one entry, or as the package installed it),
    "broken" (in ~/.local/bin without its data file) or "no"; without
    code, the files hold no snippet; without skel, none of Debian's
    dotfiles is there, whose commands PATH empty would fail; where twice,
    the snippet is there twice, as where two start-up files read it."""
    s = shells[shell]
    h = tempfile.mkdtemp(prefix=f"snippets.{shell}.")
    if skel and not bare:
        shutil.copytree("/etc/skel", h, dirs_exist_ok=True)
    files = dict(s["more"], **{s["rc"]: s["head"] + (errexit + "\n" if errexit else "") +
                               s["code"][variant] * (2 if twice else 1) +
                               (s["tail"] if errexit else "")})
    if profile:
        files[".profile"] = profile + "\n" + files[".profile"]
    if bare:
        files = {s["rc"]: s["code"][variant], ".bash_profile": BASHLOGIN}
    if own:
        files = {}
    for name, text in files.items():
        if not code:
            text = ""
        path = os.path.join(h, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "a") as f:
            f.write("\n" + text)
    bindir = os.path.join(h, ".local", "bin")
    if install == "broken" or install == "yes" and mode == "local":
        os.makedirs(bindir)
        shutil.copy(program, os.path.join(bindir, "adagifer"))
    if install == "yes" and mode == "local":
        with open(os.path.join(bindir, "adagifer.DAT"), "w") as f:
            f.write(f"#{MARK}\n#{MARK}\n")
    return h


def environment(shell, h, login=False, path=None, extra=None):
    env = {"HOME": h, "PATH": ROOTPATH if mode == "package" else "/usr/local/bin:/usr/bin:/bin",
           "TERM": "screen", "USER": "tester", "LOGNAME": "tester", "SHELL": "/bin/sh"}
    if path is not None:
        env["PATH"] = path
    if shells[shell].get("env") == "ENV" and not login:
        env["ENV"] = os.path.join(h, ".shrc")
    return dict(env, **(extra or {}))


def hidden(argv):
    """argv run in a mount namespace of its own in which every folder of
    HIDDEN that exists is empty."""
    ns = ["unshare", "--mount"] if os.geteuid() == 0 else [
        "unshare", "--user", "--map-current-user", "--mount"]
    mounts = " && ".join(f"mount -t tmpfs none {d}" for d in HIDDEN if os.path.isdir(d))
    return ns + ["sh", "-c", (mounts + " && " if mounts else "") + 'exec "$@"', "-"] + argv


def screen(socket):
    # From the start of its history: a pane that ends scrolls its lines up.
    return subprocess.run(["tmux", "-S", socket, "capture-pane", "-p", "-S", "-"],
                          capture_output=True, text=True).stdout


def interactive(shell, h, login=False, hide=False, env=None, clock=None, piped=False, argv=None,
                ends=False, given=None, settled=False):
    """The screen of an interactive shell just started in tmux, after one
    status echo; where piped, what it wrote to a pipe instead, with the
    status echo and an exit typed at its terminal. argv: the command that
    starts the shell, where not the table's; where it ends, the screen
    once it has ended. clock: the time faketime starts date at. given:
    ("pipe", file) for the shell's input piped from file, ("file", file)
    for it redirected from file, its output still the terminal. Where
    settled, the screen once it has stopped changing, so that its last
    line is the prompt the shell shows after the status echo."""
    s = shells[shell]
    socket = os.path.join(h, f"tmux.{time.monotonic_ns()}.{threading.get_ident()}")
    ended = piped or ends
    argv = argv or (s["login"] if login or s.get("loginonly") else s["argv"])
    env = env or environment(shell, h, login)
    if clock:
        # date, first on PATH, runs under faketime's library from clock on:
        # the shells themselves keep the machine's clock, which some of
        # them sleep and wait by. It is in ~/.local/bin, which Debian's
        # ~/.profile puts first on PATH again after /etc/profile set it.
        stub = os.path.join(h, ".local", "bin")
        os.makedirs(stub, exist_ok=True)
        with open(os.path.join(stub, "date"), "w") as f:
            f.write(f"#!/bin/sh\nLD_PRELOAD={FAKETIME} FAKETIME='@{clock}' FAKETIME_DISABLE_SHM=1 "
                    "exec /usr/bin/date \"$@\"\n")
        os.chmod(os.path.join(stub, "date"), 0o755)
        env = dict(env, PATH=stub + ":" + env["PATH"])
    line = " ".join(f"{k}='{v}'" for k, v in env.items())
    out = os.path.join(h, f"piped.{time.monotonic_ns()}")
    command = f"env -i {line} {shlex.join(argv)}" + (f" | cat > '{out}'" if piped else "")
    if given:
        command = (f"cat '{given[1]}' | {command}" if given[0] == "pipe" else
                   f"{command} < '{given[1]}'")
    if ends and not piped:
        # tmux can lose what a command wrote just before it ended: the pane
        # stays a while after the shell, so that all it wrote is read.
        command += "; sleep 1"
    # A shell that ends leaves its pane, and what it printed, in place. It
    # starts in its home, so that its prompt shows no folder of the build,
    # whose path may hold "adagifer".
    conf = os.path.join(h, "tmux.conf")
    with open(conf, "w") as f:
        f.write("set -g remain-on-exit on\n")
    start = ["tmux", "-S", socket, "-f", conf, "new-session", "-d", "-c", h, "-x", "150", "-y", "40", command]
    # The local program alone, whatever else this machine has installed.
    subprocess.run(hidden(start) if hide or mode == "local" else start, check=True)
    text = ""
    for _ in range(100 if piped or not ended else 0):
        time.sleep(0.1)
        text = open(out, errors="replace").read() if piped and os.path.exists(out) else screen(socket)
        if text.strip():
            break
    if piped:
        time.sleep(0.5)
    if not ended or piped:
        subprocess.run(["tmux", "-S", socket, "send-keys", s["status"], "Enter"])
    if piped:
        subprocess.run(["tmux", "-S", socket, "send-keys", "exit", "Enter"])
    for tick in range(300):
        time.sleep(0.1)
        if ended:
            if subprocess.run(["tmux", "-S", socket, "list-panes", "-F", "#{pane_dead}"],
                              capture_output=True, text=True).stdout.strip() in ("1", ""):
                break
        elif "STATUS=" in screen(socket).replace(s["status"], ""):
            break
        elif tick in (100, 200) and not piped:
            # A shell that took over 10 s to start (a loaded machine)
            # may have thrown away what was typed before its prompt.
            subprocess.run(["tmux", "-S", socket, "send-keys", s["status"], "Enter"])
    text = plain(open(out, errors="replace").read()) if piped else screen(socket)
    if ends and not piped or settled:
        # tmux may see the shell end before it has read all it wrote, and
        # a shell draws its prompt after the echo's output: the screen is
        # the one that has stopped changing.
        for _ in range(30):
            time.sleep(0.1)
            again = screen(socket)
            if again == text and text.strip():
                break
            text = again
    subprocess.run(["tmux", "-S", socket, "kill-server"], stderr=subprocess.DEVNULL)
    return text


def plain(text):
    """text without the terminal's control sequences that shells write."""
    return re.sub(r"\x1b(\[[0-9;?]*[a-zA-Z]|\][^\x07]*\x07|[=>])", "", text)


def collection():
    """The entries the program prints from."""
    if mode == "local":
        return [MARK]
    with open("/usr/share/games/adagifer/adagifer.DAT") as f:
        return [e.strip() for e in f.read().split("#") if e.strip()]


def entries(text):
    """How many entries the text shows, by their first lines."""
    if mode == "local":
        return text.count(MARK)
    firsts = {e.split("\n")[0].strip() for e in collection()}
    return sum(line.strip() in firsts for line in text.split("\n"))


def quiet(shell, h):
    """What the shell prints to a pipe started for a command or a script,
    as sshd starts it for scp, and interactive, for a command or reading
    its commands from a pipe, as tools do to learn its environment; the
    oracle is the same runs in a home without the snippets, for what
    the shell prints of its own (busybox's banner, xonsh's title, a
    prompt naming the home, each home's path written HOME)."""
    s = shells[shell]
    sh = s["argv"]
    script = os.path.join(h, "script")
    with open(script, "w") as f:
        f.write("exit 0\n")
    runs = [(sh + ["-c", "exit 0"], {}, None), (sh + [script], {}, None),
            (sh + ["-c", "exit 0"], {"SSH_CLIENT": "10 1 22"}, None),
            (sh + ["-i", "-c", "exit 0"], {}, None)]
    if s["login"] and not s.get("nologinc"):
        runs += [(s["login"] + ["-c", "exit 0"], {}, None),
                 (s["login"] + ["-i", "-c", "exit 0"], {}, None)]
    if s.get("pipedin", True):
        runs.append((sh + ["-i"], {}, "exit\n"))
    runs += [(sh + [flag], {}, "echo done\n") for flag in s["errflags"]]
    out = ""
    # In the home, as the others start: yash in the C locale hangs in a
    # folder whose path is not ASCII, as a clone's build folder may be.
    for argv, extra, given in runs:
        out += subprocess.run(argv, env=environment(shell, h, extra=extra), capture_output=True,
                              text=True, input=given, cwd=h,
                              stdin=None if given else subprocess.DEVNULL, timeout=30).stdout
    return out.replace(h, "HOME")


def remove(h):
    """Removes a home, which shells that were just hung up on may still be
    writing their history to."""
    for _ in range(50):
        try:
            shutil.rmtree(h)
            return
        except OSError:
            time.sleep(0.1)
    shutil.rmtree(h)


def lastline(text):
    """The screen's last line that holds anything, without its blanks at
    the end: the prompt the shell waits at."""
    return next((l.rstrip() for l in reversed(text.split("\n")) if l.strip()), "")


def status0(text):
    """Whether the status echo printed 0, on a line of its own or after a
    prompt that went to the same pipe."""
    return re.search(r"(^|\s)STATUS=0\s*$", text, re.M) is not None


def errors(text):
    """Whether the text says a word of error, outside the entries and the
    system's own start-up files (Debian's /etc/profile needs id on PATH)."""
    said = {l.strip() for e in collection() for l in e.split("\n")}
    return ERRORS.search("\n".join(l for l in text.split("\n")
                                   if "/etc/" not in l and l.strip() not in said))


def day(h):
    """The days the folder of the day keeps, which must be the last one
    that printed, alone."""
    try:
        return " ".join(sorted(os.listdir(os.path.join(h, ".local", "state", "adagifer"))))
    except OSError:
        return None


def cases(shell):
    """Every check of one shell, as (passed, what) in order."""
    s = shells[shell]
    found = []

    none = home(shell, "yes", code=False)
    own = quiet(shell, none)
    remove(none)

    def expect(ok, what, text):
        found.append((ok, f"{shell}: {what}" + ("" if ok else f":\n{text}")))

    logins = (True,) if s.get("loginonly") else (False, True) if s["login"] else (False,)
    h = home(shell, "yes")
    for login in logins:
        text = interactive(shell, h, login)
        expect(entries(text) == 1 and status0(text), f"{'login, ' if login else ''}one entry, status 0", text)
    text = interactive(shell, h, piped=True)
    expect(entries(text) == 0 and status0(text), "output to a pipe: no entry, status 0", text)
    out = quiet(shell, h)
    expect(out == own, "non-interactive or to a pipe: nothing", repr(out))
    remove(h)
    h = home(shell, "yes", skel=False)
    text = interactive(shell, h, env=environment(shell, h, path=""))
    expect(entries(text) == 1 and status0(text) and not errors(text),
           "PATH empty: one entry, status 0, no error", text)
    remove(h)

    # The shell's own start-up files still give it their prompt: the
    # oracle is the shell in a home of Debian's dotfiles alone, ENV unset
    # (for yash, with no ~/.yashrc: its defaults). Each run has a home of
    # its own, the history number of a prompt the same in each.
    if s.get("ownfile"):
        def noenv(h):
            return {k: v for k, v in environment(shell, h).items() if k != "ENV"}
        h = home(shell, "yes", own=True)
        ownprompt = lastline(interactive(shell, h, env=noenv(h), settled=True))
        remove(h)
        expect(len(ownprompt) > 2, f"a prompt of its own files, {ownprompt!r}", ownprompt)
        runs = [("", False, None), ("login, ", True, None)]
        if s.get("env") == "ENV":
            runs = [("ENV set, ", False, None), ("ENV unset, ", False, noenv), ("login, ", True, None)]
        for what, login, env in runs:
            h = home(shell, "yes")
            text = interactive(shell, h, login, env=env(h) if env else None, settled=True)
            expect(entries(text) == 1 and status0(text) and lastline(text) == ownprompt,
                   f"{what}one entry, the prompt of its own files {ownprompt!r}", text)
            remove(h)

    # The lines of ~/.profile under set -u, read by every login shell of
    # the sh family there.
    if ".profile" in s["more"] and s["login"]:
        h = home(shell, "yes", profile="set -u")
        text = interactive(shell, h, True)
        expect(entries(text) == 1 and status0(text) and not errors(text),
               "login, set -u above the lines of ~/.profile: one entry, no error", text)
        remove(h)

    for errexit in s["errexits"]:
        h = home(shell, "yes", errexit=errexit)
        text = interactive(shell, h)
        expect(entries(text) == 1 and status0(text) and not errors(text),
               f"{errexit}: one entry, status 0, no error", text)
        remove(h)

    # The error mode of the command line: the entry, the message of a
    # failed run, and the second shell of the day, which prints none, each
    # with the shell still at its prompt.
    for flag in s["errflags"]:
        argv = s["argv"] + [flag]
        h = home(shell, "yes")
        text = interactive(shell, h, argv=argv)
        expect(entries(text) == 1 and status0(text) and not errors(text),
               f"{flag}: one entry, status 0, no error", text)
        remove(h)
        h = home(shell, "broken")
        text = interactive(shell, h, argv=argv)
        expect(f"Can't open data file {h}/.local/bin/adagifer.DAT" in [l.rstrip() for l in text.split("\n")]
               and status0(text), f"{flag}, no data file: the message, status 0", text)
        remove(h)
        h = home(shell, "yes", 1)
        for printed in (1, 0):
            text = interactive(shell, h, argv=argv)
            expect(entries(text) == printed and status0(text),
                   f"{flag}, once a day: {printed} entry, status 0", text)
        remove(h)

    # The message on a line of its own, the prompt below it.
    for errexit in [""] + s["errexits"][:1]:
        h = home(shell, "broken", errexit=errexit)
        message = f"Can't open data file {h}/.local/bin/adagifer.DAT"
        for login in logins:
            text = interactive(shell, h, login)
            lines = [l.rstrip() for l in text.split("\n")]
            expect(message in lines and status0(text),
                   f"{'login, ' if login else ''}no data file{', ' + errexit if errexit else ''}", text)
        remove(h)

        h = home(shell, "no", errexit=errexit)
        for login in logins:
            text = interactive(shell, h, login, hide=True)
            expect(status0(text) and "adagifer" not in text.replace(s["status"], ""),
                   f"{'login, ' if login else ''}not installed{', ' + errexit if errexit else ''}", text)
        remove(h)

    # Once a day, under the strictest options the shell has.
    errexit = s["strict"]
    h = home(shell, "yes", 1, errexit)
    for clock, kind, printed, today in [
            ("2026-12-26 23:59:50", "first of the day", 1, "2026-12-26"),
            ("2026-12-26 23:59:55", "second of the day", 0, "2026-12-26"),
            ("2026-12-27 00:00:10", "first of the next day", 1, "2026-12-27")]:
        text = interactive(shell, h, clock=clock)
        expect(entries(text) == printed and status0(text) and day(h) == today,
               f"once a day, {clock}, {kind}: {printed} entry, day {day(h)}", text)
    # Debian's ~/.profile reads ~/.bashrc before it puts ~/.local/bin on PATH.
    login = shell != "bash" and logins[-1]
    text = interactive(shell, h, login, clock="2026-12-27 00:00:20")
    expect(entries(text) == 0 and status0(text), f"once a day{', login' if login else ''}, "
           "third of the day: no entry", text)
    out = quiet(shell, h)
    expect(out == own, "once a day, non-interactive or to a pipe: nothing", repr(out))
    remove(h)
    h = home(shell, "yes", 1, errexit, skel=False)
    os.makedirs(os.path.join(h, "state"))
    with open(os.path.join(h, "state", "adagifer"), "w") as f:
        f.write("a file where the folder of the day should be\n")
    for path in (None, ""):
        for _ in range(2):
            env = environment(shell, h, path=path, extra={"XDG_STATE_HOME": f"{h}/state"})
            text = interactive(shell, h, env=env)
            expect(entries(text) == 1 and status0(text) and not errors(text),
                   f"once a day, its folder blocked{', PATH empty' if path == '' else ''}: "
                   "one entry, no error", text)
    remove(h)

    # Read twice, as where ~/.bash_profile reads ~/.profile and ~/.bashrc,
    # or bash as sh reads ~/.profile, ~/.bashrc and $ENV: one entry.
    if s.get("twice", True):
        for variant in (0, 1):
            h = home(shell, "yes", variant, s["strict"], twice=True)
            text = interactive(shell, h)
            expect(entries(text) == 1 and status0(text),
                   f"{('every shell', 'once a day')[variant]}, read twice: one entry", text)
            remove(h)

    # Not interactive, on a terminal: a script given by name, piped in
    # (which tcsh, csh and elvish read at a prompt of theirs) or
    # redirected from its file, and a login shell's command.
    script = "{script}"
    runs = [(s["argv"] + [script], None), (s["argv"], "pipe"), (s["argv"], "file")]
    runs += [(s["argv"] + [flag], given) for flag in s["errflags"] for given in ("pipe", "file")]
    if s["login"] and not s.get("nologinc"):
        runs += [(s["login"] + ["-c", "echo done"], None), (s["login"] + [script], None)]
    for variant in (0, 1):
        for argv, given in runs:
            h = home(shell, "yes", variant)
            path = os.path.join(h, "script")
            with open(path, "w") as f:
                f.write("echo done\n")
            argv = [a.replace(script, path) for a in argv]
            how = {None: " ".join(argv[1:-1]) or "a script", "pipe": "a script piped in",
                   "file": "a script redirected from its file"}[given]
            if given and argv[1:]:
                how += f" ({' '.join(argv[1:])})"
            text = interactive(shell, h, argv=argv, ends=True, given=given and (given, path))
            expect(entries(text) == 0 and "done" in text and day(h) is None,
                   f"{('every shell', 'once a day')[variant]}, {how} on a terminal: no entry", text)
            remove(h)

    # Once a day, XDG_STATE_HOME not absolute: ignored, and never an option
    # of mkdir.
    h = home(shell, "yes", 1)
    for printed in (1, 0):
        env = environment(shell, h, extra={"XDG_STATE_HOME": "-p"})
        text = interactive(shell, h, env=env)
        expect(entries(text) == printed and status0(text) and day(h) == time.strftime("%F")
               and not os.path.exists(os.path.join(h, "-p", "adagifer")),
               f"once a day, XDG_STATE_HOME=-p: {printed} entry, day {day(h)}", text)
    remove(h)

    # Once a day, shells started at the same moment: one entry among them.
    h = home(shell, "yes", 1)
    for folder in shells[shell]["made"]:
        os.makedirs(os.path.join(h, folder))
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        texts = list(pool.map(lambda _: interactive(shell, h), range(4)))
    expect(sum(map(entries, texts)) == 1 and all(map(status0, texts)),
           f"once a day, 4 shells at once: {sum(map(entries, texts))} entries", "\n".join(texts))
    remove(h)

    # Once a day, HOME unset, under set -eu: an entry at every shell, and
    # no folder of the day anywhere.
    if "homeless" in s:
        args, extra = s["homeless"]
        h = home(shell, "yes", 1, "set -eu")
        rc = os.path.join(h, s["rc"])
        argv = [s["argv"][0]] + [a.replace("{rc}", rc) for a in args] + s["argv"][1:] + ["-i"]
        env = environment(shell, h, path=f"{h}/.local/bin:/usr/bin:/bin",
                          extra={k: v.replace("{rc}", rc).replace("{h}", h) for k, v in extra.items()})
        del env["HOME"]
        for _ in range(2):
            text = interactive(shell, h, env=env, argv=argv)
            expect(entries(text) == 1 and status0(text) and not errors(text) and day(h) is None
                   and not os.path.exists("/.local/state/adagifer"),
                   "once a day, HOME unset, set -eu: one entry, no error", text)
        remove(h)

    # What the shell prints of its own at the start for a flag, beyond what
    # it prints without it, the shell still prints with the snippet: the
    # oracle is the two starts in a home of Debian's dotfiles alone.
    for flag in s["ownflags"]:
        texts = []
        for own, argv in ((True, s["argv"]), (True, s["argv"] + [flag]), (False, s["argv"] + [flag])):
            h = home(shell, "yes", own=own)
            texts.append(plain(interactive(shell, h, argv=argv, settled=True)).split("\n"))
            remove(h)
        kept = [l for l in texts[1] if l.strip() and l not in texts[0]]
        expect(kept and all(l in texts[2] for l in kept) and entries("\n".join(texts[2])) == 1,
               f"{flag}: one entry, and the lines the shell prints for it, {kept}", "\n".join(texts[2]))

    if shell == "bash":
        # A function of the program's name outlives the snippet's variable.
        for variant in (0, 1):
            h = home(shell, "yes", variant, 'adagifer() { command adagifer "$@"; }')
            with open(os.path.join(h, ".bashrc"), "a") as f:
                f.write("type -t adagifer\n")
            for _ in range(1 + variant):
                text = interactive(shell, h)
                expect(re.search(r"(?m)^function$", text) and status0(text),
                       f"{('every shell', 'once a day')[variant]}, a function adagifer: kept", text)
            remove(h)
        h = home(shell, "yes", bare=True)
        text = interactive(shell, h, True)
        expect(entries(text) == 1 and status0(text), "login, with only ~/.bashrc and "
               "~/.bash_profile: one entry", text)
        remove(h)
    return found


# The blocks marked as run here are those taken: in docs/shells.md the
# snippets (and none that is marked otherwise, but PowerShell's, which is
# not run), and in the README and the manual page bash's and zsh's.
marked = {b.line for b in documents.marked(SHELLS, ME)}
run = {line for line, b in taken.items() if b.mark == "run by " + ME}
check(marked == run, f"docs/shells.md: blocks marked as run here and not run: {sorted(marked - run)}; "
                     f"run and not marked so: {sorted(run - marked)}")
check([b.text for b in taken.values() if b.mark != "run by " + ME] == [powershell],
      "docs/shells.md: a snippet run here that is marked otherwise")
for copy in (os.path.join(source, "README.md"), os.path.join(source, "man", "adagifer.6")):
    check([b.text for b in documents.marked(copy, ME)] == [SH[0]],
          f"{os.path.relpath(copy, source)}: its snippet is not docs/shells.md's of bash and zsh:\n"
          + "".join(b.text for b in documents.marked(copy, ME)))

if not shutil.which("shellcheck"):
    check(False, "shellcheck: not installed")
else:
    found = lint()
    check(found == "", f"shellcheck on the sh snippets:\n{found}")

missing = [shell for shell, s in shells.items() if not shutil.which(s["argv"][0])]
for shell in missing:
    check(False, f"{shell}: not installed")
with concurrent.futures.ThreadPoolExecutor(len(shells)) as pool:
    for found in pool.map(cases, [shell for shell in shells if shell not in missing]):
        for ok, what in found:
            check(ok, what)

finish("snippets")
