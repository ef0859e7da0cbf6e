#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""The start-up snippets of the README, in the shells they are written for,
started for real inside tmux with a home of Debian's default dotfiles:
each interactive shell, login or not, prints one entry and leaves $? at 0
for its first prompt, also with errexit set above the snippet; with the
program installed without its data file it prints the message on a line
of its own and the shell goes on; with the program installed nowhere it
prints nothing. The installed program is hidden from those runs in a
mount namespace of their own, with empty folders over /usr/games and
/usr/local/bin. Non-interactive shells, and interactive ones whose output
is a pipe, print nothing; fish started with its output to a pipe, on a
terminal, prints nothing either. The manual page's example must be the
README's bash snippet, and the Windows package's text must hold its
PowerShell one, which is not run (there is no PowerShell here): its test
of the command line, a regular expression that Python reads as .NET
does, is held to a table of PowerShell's command lines.

usage: snippets_test.py README MANPAGE (local PROGRAM | package)
  local: the program is installed in ~/.local/bin, with a collection of
         one entry; package: it is /usr/games/adagifer, and root's PATH,
         which lacks /usr/games, is used."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from tally import check, finish

readme, manpage, mode = sys.argv[1:4]
MARK = "one entry, printed at start-up"
ROOTPATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"


def snippet(intro):
    """The first indented block after the README's line that starts with intro."""
    lines = open(readme).read().split("\n")
    start = next(i for i, l in enumerate(lines) if l.startswith(intro))
    start = next(i for i in range(start, len(lines)) if lines[i].startswith("    "))
    block = []
    for line in lines[start:]:
        if line and not line.startswith("    "):
            break
        block.append(line[4:])
    return "\n".join(block).strip() + "\n"


# snippet, its file in the home, the command that shows the status, and
# the lines that set errexit.
shells = {
    "bash": (snippet("For bash, in `~/.bashrc`"), ".bashrc", "echo STATUS=$?",
             ["set -e", "set -o errexit"]),
    "zsh": (snippet("For zsh, in `~/.zshrc`"), ".zshrc", "echo STATUS=$?",
            ["set -e", "set -o errexit"]),
    "fish": (snippet("For fish, as its greeting"), ".config/fish/functions/fish_greeting.fish",
             "echo STATUS=$status", []),
}
program = sys.argv[4] if mode == "local" else "/usr/games/adagifer"
HIDDEN = ["/usr/games", "/usr/local/bin"]



# The Windows package's text holds the README's PowerShell snippet.
powershell = snippet("For a proverb at every new PowerShell")
with open(os.path.join(os.path.dirname(readme), "packaging", "win32", "README.txt")) as f:
    check(powershell in re.sub(r"(?m)^    ", "", f.read()),
          "packaging/win32/README.txt lacks the README's PowerShell snippet")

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

# The manual page's example, unescaped, is the README's bash snippet.
roff = open(manpage).read()
example = re.search(r"\.EX\n(.*?)\.EE", roff, re.S).group(1)
example = example.replace("\\-", "-").replace("\\e", "\\").replace("\\(ti", "~")
check(example == shells["bash"][0], "the manual page's example is not the README's bash snippet")


def home(install, errexit=""):
    """A home of Debian's default dotfiles with every snippet in place,
    errexit set above each where given. install: "yes" (in ~/.local/bin
    with a collection of one entry, or as the package installed it),
    "broken" (in ~/.local/bin without its data file) or "no"."""
    h = tempfile.mkdtemp(prefix="snippets.")
    shutil.copytree("/etc/skel", h, dirs_exist_ok=True)
    for shell, (text, rc, _, _) in shells.items():
        path = os.path.join(h, rc)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "a") as f:
            f.write("\n" + (errexit + "\n" if errexit and shell != "fish" else "") + text)
    bindir = os.path.join(h, ".local", "bin")
    if install == "broken" or install == "yes" and mode == "local":
        os.makedirs(bindir)
        shutil.copy(program, os.path.join(bindir, "adagifer"))
    if install == "yes" and mode == "local":
        with open(os.path.join(bindir, "adagifer.DAT"), "w") as f:
            f.write(f"#{MARK}\n#{MARK}\n")
    return h


def environment(h):
    path = ROOTPATH if mode == "package" else "/usr/local/bin:/usr/bin:/bin"
    return {"HOME": h, "PATH": path, "TERM": "screen", "USER": "tester", "SHELL": "/bin/sh"}


def hidden(argv):
    """argv run in a mount namespace of its own in which every folder of
    HIDDEN that exists is empty."""
    ns = ["unshare", "--mount"] if os.geteuid() == 0 else [
        "unshare", "--user", "--map-current-user", "--mount"]
    mounts = " && ".join(f"mount -t tmpfs none {d}" for d in HIDDEN if os.path.isdir(d))
    return ns + ["sh", "-c", (mounts + " && " if mounts else "") + 'exec "$@"', "-"] + argv


def interactive(shell, login, h, hide=False):
    """The screen of an interactive shell just started, after one status echo."""
    socket = os.path.join(h, f"tmux.{shell}.{time.monotonic_ns()}")
    argv = [shell, "-l"] if login else [shell]
    env = environment(h)
    line = " ".join(f"{k}='{v}'" for k, v in env.items())
    # A shell that ends leaves its pane, and what it printed, in place. It
    # starts in its home, so that its prompt shows no folder of the build,
    # whose path may hold "adagifer".
    conf = os.path.join(h, "tmux.conf")
    with open(conf, "w") as f:
        f.write("set -g remain-on-exit on\n")
    start = ["tmux", "-S", socket, "-f", conf, "new-session", "-d", "-c", h, "-x", "150",
             "-y", "40", f"env -i {line} {' '.join(argv)}"]
    subprocess.run(hidden(start) if hide else start, check=True)
    screen = ""
    for _ in range(50):
        time.sleep(0.2)
        screen = subprocess.run(["tmux", "-S", socket, "capture-pane", "-p"],
                                capture_output=True, text=True).stdout
        if screen.strip():
            break
    subprocess.run(["tmux", "-S", socket, "send-keys", shells[shell][2], "Enter"])
    for _ in range(50):
        time.sleep(0.2)
        screen = subprocess.run(["tmux", "-S", socket, "capture-pane", "-p"],
                                capture_output=True, text=True).stdout
        if "STATUS=" in screen.replace(shells[shell][2], ""):
            break
    subprocess.run(["tmux", "-S", socket, "kill-server"], stderr=subprocess.DEVNULL)
    return screen


def piped(h):
    """What fish writes to a pipe while its input is a terminal: started as
    `fish | cat > FILE` in tmux, where fish is interactive and runs its
    greeting, and left with exit once its prompt has reached FILE."""
    socket = os.path.join(h, f"tmux.piped.{time.monotonic_ns()}")
    out = os.path.join(h, "piped")
    line = " ".join(f"{k}='{v}'" for k, v in environment(h).items())
    subprocess.run(["tmux", "-S", socket, "new-session", "-d", "-x", "150", "-y", "40",
                    f"env -i {line} fish | cat > '{out}'"], check=True)
    for _ in range(50):
        time.sleep(0.2)
        if os.path.exists(out) and os.path.getsize(out) > 0:
            break
    time.sleep(0.5)
    subprocess.run(["tmux", "-S", socket, "send-keys", "exit", "Enter"])
    for _ in range(50):
        if subprocess.run(["tmux", "-S", socket, "has-session"],
                          stderr=subprocess.DEVNULL).returncode != 0:
            break
        time.sleep(0.2)
    subprocess.run(["tmux", "-S", socket, "kill-server"], stderr=subprocess.DEVNULL)
    with open(out, errors="replace") as f:
        return f.read()


def printed_entry(screen):
    if mode == "local":
        return MARK in screen
    with open("/usr/share/games/adagifer/adagifer.DAT") as f:
        firsts = {e.split("\n")[0].strip() for e in f.read().split("#") if e.strip()}
    return any(line.strip() in firsts for line in screen.split("\n"))


def quiet(shell, h):
    """What the shell prints to a pipe started for a command or a script,
    as sshd starts it for scp, and interactive, for a command or reading
    its commands from a pipe, as tools do to learn its environment."""
    env = environment(h)
    script = os.path.join(h, "script")
    with open(script, "w") as f:
        f.write("true\n")
    out = ""
    for argv, extra, given in [([shell, "-c", "true"], {}, None),
                               ([shell, "-l", "-c", "true"], {}, None),
                               ([shell, script], {}, None),
                               ([shell, "-c", "true"], {"SSH_CLIENT": "10 1 22"}, None),
                               ([shell, "-i", "-c", "true"], {}, None),
                               ([shell, "-l", "-i", "-c", "true"], {}, None),
                               ([shell, "-i"], {}, "exit\n")]:
        out += subprocess.run(argv, env=dict(env, **extra), capture_output=True, text=True,
                              input=given, stdin=None if given else subprocess.DEVNULL,
                              timeout=30).stdout
    return out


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


def status0(screen):
    return re.search(r"^STATUS=0\s*$", screen, re.M)


for shell, (_, _, echo, errexits) in shells.items():
    if not shutil.which(shell):
        check(False, f"{shell}: not installed")
        continue
    for errexit in [""] + errexits:
        h = home("yes", errexit)
        for login in (True, False) if not errexit else (False,):
            kind = f"{shell}{' login' if login else ''}{', ' + errexit if errexit else ''}"
            screen = interactive(shell, login, h)
            check(printed_entry(screen), f"{kind}: no entry on the screen:\n{screen}")
            check(status0(screen), f"{kind}: $? not 0:\n{screen}")
        if not errexit:
            out = quiet(shell, h)
            check(out == "", f"{shell}, non-interactive or to a pipe, printed {out!r}")
            if shell == "fish":
                out = piped(h)
                check("exit" in out and not printed_entry(out),
                      f"fish | cat, on a terminal, printed an entry:\n{out}")
        remove(h)

        # The message on a line of its own, the prompt below it.
        h = home("broken", errexit)
        message = f"Can't open data file {h}/.local/bin/adagifer.DAT"
        for login in (True, False):
            kind = f"{shell}{' login' if login else ''}, no data file{', ' + errexit if errexit else ''}"
            screen = interactive(shell, login, h)
            lines = [l.rstrip() for l in screen.split("\n")]
            check(message in lines and status0(screen), f"{kind}:\n{screen}")
        remove(h)

        h = home("no", errexit)
        for login in (True, False) if not errexit else (False,):
            kind = f"{shell}{' login' if login else ''}, not installed{', ' + errexit if errexit else ''}"
            screen = interactive(shell, login, h, hide=True)
            check(status0(screen) and "adagifer" not in screen.replace(echo, ""),
                  f"{kind}:\n{screen}")
        remove(h)

finish("snippets")
