#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""The start-up snippets of the README, in the shells they are written for,
started for real inside tmux with a home of Debian's default dotfiles: each
interactive shell, login or not, prints one entry and leaves $? at 0 for
its first prompt; non-interactive shells print nothing; with the program
not installed nothing is printed and $? is still 0. The manual page's
example must be the README's bash snippet.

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

readme, manpage, mode = sys.argv[1:4]
MARK = "one entry, printed at start-up"
ROOTPATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"


def snippet(intro):
    """The indented block after the README's line that starts with intro."""
    lines = open(readme).read().split("\n")
    start = next(i for i, l in enumerate(lines) if l.startswith(intro)) + 2
    block = []
    for line in lines[start:]:
        if line and not line.startswith("    "):
            break
        block.append(line[4:])
    return "\n".join(block).strip() + "\n"


shells = {
    "bash": (snippet("For bash, in `~/.bashrc`"), ".bashrc", "echo STATUS=$?"),
    "zsh": (snippet("For zsh, in `~/.zshrc`"), ".zshrc", "echo STATUS=$?"),
    "fish": (snippet("For fish, in `~/.config/fish/config.fish`"), ".config/fish/config.fish",
             "echo STATUS=$status"),
}

failures = []
passed = 0


def check(ok, what):
    global passed
    if ok:
        passed += 1
    else:
        failures.append(what)
        print("FAIL " + what)


# The manual page's example, unescaped, is the README's bash snippet.
roff = open(manpage).read()
example = re.search(r"\.EX\n(.*?)\.EE", roff, re.S).group(1)
example = example.replace("\\-", "-").replace("\\e", "\\").replace("\\(ti", "~")
check(example == shells["bash"][0], "the manual page's example is not the README's bash snippet")


def home(installed):
    """A home of Debian's default dotfiles with every snippet in place."""
    h = tempfile.mkdtemp(prefix="snippets.")
    shutil.copytree("/etc/skel", h, dirs_exist_ok=True)
    for text, rc, _ in shells.values():
        path = os.path.join(h, rc)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "a") as f:
            f.write("\n" + text)
    if installed and mode == "local":
        bindir = os.path.join(h, ".local", "bin")
        os.makedirs(bindir)
        shutil.copy(sys.argv[4], os.path.join(bindir, "adagifer"))
        with open(os.path.join(bindir, "adagifer.DAT"), "w") as f:
            f.write(f"#{MARK}\n#{MARK}\n")
    return h


def environment(h):
    path = ROOTPATH if mode == "package" else "/usr/local/bin:/usr/bin:/bin"
    return {"HOME": h, "PATH": path, "TERM": "screen", "USER": "tester", "SHELL": "/bin/sh"}


def interactive(shell, login, h):
    """The screen of an interactive shell just started, after one status echo."""
    socket = os.path.join(h, f"tmux.{shell}.{int(login)}")
    argv = [shell, "-l"] if login else [shell]
    env = environment(h)
    line = " ".join(f"{k}='{v}'" for k, v in env.items())
    subprocess.run(["tmux", "-S", socket, "-f", "/dev/null", "new-session", "-d", "-x", "150",
                    "-y", "40", f"env -i {line} {' '.join(argv)}"], check=True)
    screen = ""
    for _ in range(50):
        time.sleep(0.2)
        screen = subprocess.run(["tmux", "-S", socket, "capture-pane", "-p"],
                                capture_output=True, text=True).stdout
        if screen.strip():
            break
    subprocess.run(["tmux", "-S", socket, "send-keys", shells[shell][2], "Enter"], check=True)
    for _ in range(50):
        time.sleep(0.2)
        screen = subprocess.run(["tmux", "-S", socket, "capture-pane", "-p"],
                                capture_output=True, text=True).stdout
        if "STATUS=" in screen.replace(shells[shell][2], ""):
            break
    subprocess.run(["tmux", "-S", socket, "kill-server"], stderr=subprocess.DEVNULL)
    return screen


def printed_entry(screen):
    if mode == "local":
        return MARK in screen
    with open("/usr/share/games/adagifer/adagifer.DAT") as f:
        firsts = {e.split("\n")[0].strip() for e in f.read().split("#") if e.strip()}
    return any(line.strip() in firsts for line in screen.split("\n"))


def noninteractive(shell, h):
    """What the shell prints started for a command or a script, and as sshd
    starts it for scp."""
    env = environment(h)
    script = os.path.join(h, "script")
    with open(script, "w") as f:
        f.write("true\n")
    out = ""
    for argv, extra in [([shell, "-c", "true"], {}), ([shell, "-l", "-c", "true"], {}),
                        ([shell, script], {}), ([shell, "-c", "true"], {"SSH_CLIENT": "10 1 22"})]:
        out += subprocess.run(argv, env=dict(env, **extra), capture_output=True, text=True,
                              stdin=subprocess.DEVNULL, timeout=30).stdout
    return out


for shell in shells:
    if not shutil.which(shell):
        failures.append(f"{shell} is not installed")
        print(f"FAIL {shell}: not installed")
        continue
    h = home(installed=True)
    for login in (True, False):
        kind = f"{shell}{' login' if login else ''}"
        screen = interactive(shell, login, h)
        check(printed_entry(screen), f"{kind}: no entry on the screen:\n{screen}")
        check(re.search(r"^STATUS=0\s*$", screen, re.M), f"{kind}: $? not 0:\n{screen}")
    out = noninteractive(shell, h)
    check(out == "", f"{shell}, non-interactive, printed {out!r}")
    shutil.rmtree(h)

    if mode == "local" and not os.path.exists("/usr/games/adagifer"):
        h = home(installed=False)
        for login in (True, False):
            kind = f"{shell}{' login' if login else ''}, not installed"
            screen = interactive(shell, login, h)
            check(re.search(r"^STATUS=0\s*$", screen, re.M) and "adagifer" not in
                  screen.replace(shells[shell][2], ""), f"{kind}:\n{screen}")
        shutil.rmtree(h)

print(f"snippets: {passed} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
