#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""The Windows installer under Wine, in a prefix of its own, run silently
as a user runs it: it must lay down the ZIP's files as they are in the
ZIP (bytes, and dates to two seconds) with its uninstaller, put its
folder at the end of the user's PATH once however often it runs, with
the value's type and every other entry as they were, so that a new cmd
finds both programs; the uninstaller must take away every file and
folder it laid down and exactly its own entry of PATH, wherever that
has been moved to, leaving the rest as it was, a lookalike entry
("...\\adagifer-old") too. A PATH that held the folder before the
install, or too long for either to edit, or of no string type, is left
as it is (the last two end that run with 2). Run again without /D=, the
installer goes back to the folder in use; it refuses a folder holding a
";" (status 2, nothing installed). One Wine server serves every run.

One install per user: installed into another folder, by /D=, the
installer moves the install there (default folder first or last, over
its own version or an older one), so that no entry on PATH outlives its
folder; it takes out the old entry also where that folder was deleted by
hand, and leaves one it did not add. Over an older version in the same
folder it installs in place. Run again after its folder was deleted by
hand, it goes back to that folder, and its uninstaller then takes its
entries away. A copy of the installed folder uninstalled
elsewhere leaves the install's entry on PATH and in the apps list.

usage: installer_test.py INSTALLER OLDER ZIP COLLECTION WINE WINESERVER
  OLDER: the same installer built with an older version number."""

import atexit
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from tally import check, finish

installer, older, package, collection = map(os.path.abspath, sys.argv[1:5])
wine, wineserver = sys.argv[5:7]
prefix = tempfile.mkdtemp(prefix="installer.")
env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")


def version(path):
    """The version an installer's file name gives."""
    return re.fullmatch(r"adagifer-(.+)-win64\.exe", os.path.basename(path))[1]


def run(*args):
    """A Windows program's exit status and standard output, started from
    the prefix's top (no folder of the installed tree)."""
    done = subprocess.run([wine, *args], env=env, cwd=prefix, capture_output=True)
    return done.returncode, done.stdout


def unix(path):
    """The file a C: path names inside the prefix, each name matched to
    one there in any case, as Windows matches it."""
    here = os.path.join(prefix, "drive_c")
    for name in path[3:].split("\\"):
        names = os.listdir(here) if os.path.isdir(here) else []
        here = os.path.join(here, next((n for n in names if n.lower() == name.lower()), name))
    return here


def reg(*args):
    """reg's exit status and its output, standard error after standard
    output. A run that neither succeeds nor says a word of reg's own
    ("reg: ...") failed in Wine before reg ran: it is tried again, twice
    at most."""
    for _ in range(3):
        done = subprocess.run([wine, "reg", *args], env=env, cwd=prefix, capture_output=True)
        out = (done.stdout + done.stderr).decode(errors="replace")
        if done.returncode == 0 or "reg: " in out:
            break
    return done.returncode, out


def userpath():
    """The user's Path as stored, (type, value), or None where it has none;
    ("unread", status, output) where reg says neither."""
    status, out = reg("query", r"HKCU\Environment", "/v", "Path")
    found = re.search(r"^\s+Path\s+(REG_\w+)\s+(.*?)\r?$", out, re.MULTILINE)
    if status == 0 and found:
        return (found[1], found[2])
    if status == 1 and "Unable to find the specified registry value" in out:
        return None
    return ("unread", status, out)


def pathis(expected, what):
    """Checks that the user's Path is expected, as read once."""
    stored = userpath()
    check(stored == expected, f"{what}, PATH is {stored}, not {expected}")


def setpath(stored):
    """Makes the user's Path (type, value), or removes it where None."""
    if stored is None:
        status, out = reg("delete", r"HKCU\Environment", "/v", "Path", "/f")
        ok = status == 0 or "Unable to find" in out
    else:
        status, out = reg("add", r"HKCU\Environment", "/v", "Path", "/t", stored[0], "/d", stored[1], "/f")
        ok = status == 0
    if not ok:
        sys.exit(f"PATH could not be made {stored}: reg ended with {status}: {out}")


KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\adagifer"


def uninstallkey():
    """Whether the uninstall entry that Windows lists is there."""
    return reg("query", KEY)[0] == 0


def keyvalues():
    """The uninstall entry's InstallLocation, DisplayVersion and PathAdded,
    as reg shows them, or None where there is no entry."""
    status, out = reg("query", KEY)
    if status != 0:
        return None
    values = dict(re.findall(r"^\s+(\w+)\s+REG_\w+\s+(.*?)\r?$", out, re.MULTILINE))
    return {name: values.get(name) for name in ("InstallLocation", "DisplayVersion", "PathAdded")}


def installdir(args, by=None):
    """The installer's exit status, run silently with args; by: another
    installer than the one under test."""
    return run(by or installer, "/S", *args)[0]


def tree():
    """Every file and folder under the users' folders, by its path there."""
    top = os.path.join(prefix, "drive_c", "users")
    paths = set()
    for folder, dirs, files in os.walk(top):
        paths |= {os.path.relpath(os.path.join(folder, name), top) for name in dirs + files}
    return paths


def zipdate(info):
    """A ZIP entry's time, from its extended time field (0x5455)."""
    extra = info.extra
    while len(extra) >= 4:
        tag = int.from_bytes(extra[0:2], "little")
        size = int.from_bytes(extra[2:4], "little")
        if tag == 0x5455 and size >= 5 and extra[4] & 1:
            return int.from_bytes(extra[5:9], "little")
        extra = extra[4 + size:]
    return None


def uninstall(folder):
    """The uninstaller's exit status, run silently as it runs itself: a
    copy outside the folder, told the folder by _?= (the copy that NSIS
    makes in the temporary folder runs out of sight, after the first
    has ended); None where the folder holds no uninstaller."""
    if not os.path.isfile(os.path.join(unix(folder), "uninstall.exe")):
        return None
    shutil.copy(os.path.join(unix(folder), "uninstall.exe"), unix(r"C:\uninstall.exe"))
    status = run(r"C:\uninstall.exe", "/S", "_?=" + folder)[0]
    os.remove(unix(r"C:\uninstall.exe"))
    return status


# The steps of the sequences below: each what it does, and a function
# that does it and gives its status.
def stepinstall(by, *args):
    return " ".join([f"{version(by)} installed", *args]), lambda: installdir(list(args), by)


def stepuninstall(where):
    return f"uninstalled from {where}", lambda: uninstall(where)


def stepdelete(where):
    return f"{where} deleted by hand", lambda: shutil.rmtree(unix(where)) or 0


def stepcopy(where, to):
    return f"{where} copied to {to}", lambda: shutil.copytree(unix(where), unix(to)) and 0


with open(collection, "rb") as f:
    entries = set(f.read().split(b"#")[1:])

# The ZIP's files, by name, without its top folder.
with zipfile.ZipFile(package) as z:
    shipped = {info.filename.split("/", 1)[1]: (z.read(info), zipdate(info))
               for info in z.infolist() if not info.is_dir()}

# A server that stays, and the prefix made with it: the system's own
# programs that it starts then, which stay as long, hold no test's output.
subprocess.run([wineserver, "-p"], env=env, check=True)
# The server and the prefix go however the script ends: a server left
# would hold the script's output open.
atexit.register(shutil.rmtree, prefix, True)
atexit.register(subprocess.run, [wineserver, "-k"], env=env)
subprocess.run([wine, "wineboot", "-i"], env=env, stdout=subprocess.DEVNULL,
               stderr=subprocess.DEVNULL, check=True)
status, out = run("cmd", "/c", "echo", "%LOCALAPPDATA%")
folder = out.decode().strip() + r"\Programs\adagifer"
lookalike = folder + "-old"
seed = ("REG_EXPAND_SZ", rf"C:\tools;%USERPROFILE%\bin;{lookalike}")
setpath(seed)
before = tree()

for _ in range(2):
    status, out = run(installer, "/S")
    check(status == 0, f"the installer ended with {status}")
pathis((seed[0], seed[1] + ";" + folder), "installed")
installed = {}
for name in os.listdir(unix(folder)) if os.path.isdir(unix(folder)) else []:
    with open(os.path.join(unix(folder), name), "rb") as f:
        installed[name] = (f.read(), int(os.fstat(f.fileno()).st_mtime))
check(sorted(installed) == sorted([*shipped, "uninstall.exe"]),
      f"installed {sorted(installed)}, where the ZIP holds {sorted(shipped)}")
# makensis keeps a file's time in steps of two seconds, as DOS does: the
# even second at or before the ZIP's.
for name, (data, date) in shipped.items():
    check(name in installed and installed[name][0] == data, f"{name} is not the ZIP's")
    check(name in installed and installed[name][1] == date - date % 2,
          f"{name} is dated {installed.get(name, (0, None))[1]}, the ZIP's {date}")
check(uninstallkey(), "no uninstall entry")

# A new cmd reads PATH afresh: both programs are found through it.
status, out = run("cmd", "/c", "adagifer")
check(status == 0 and out.replace(b"\r\n", b"\n") in entries,
      f"adagifer through PATH ended with {status} and printed {out[:200]!r}")
status, out = run("cmd", "/c", "adagifer-check", "--quiet", folder + r"\adagifer.DAT")
check(status == 0 and out == b"", f"adagifer-check on the installed collection: {status} {out!r}")

# The user has moved the entry between others since.
setpath(("REG_EXPAND_SZ", rf"C:\tools;{folder};%USERPROFILE%\bin;{lookalike}"))
status = uninstall(folder)
check(status == 0, f"the uninstaller ended with {status}")
pathis(seed, "uninstalled")
left = {p for p in tree() - before if not p.endswith(os.path.join("Local", "Programs"))}
check(not left, f"the uninstaller left {sorted(left)}")
check(not uninstallkey(), "the uninstall entry is left")

# PATH of another type, ending in ";", or none; one with no room left for
# the folder, and one too long to be read at all: what the installer
# makes of it (None: leaves it as it was), and the statuses of the
# installer and the uninstaller.
noroom = ("REG_EXPAND_SZ", ";".join([r"C:\a folder of tools"] * 48))
holding = ("REG_EXPAND_SZ", rf"C:\tools;{folder};%USERPROFILE%\bin")
holdingother = ("REG_SZ", rf"{folder.upper()}\;C:\tools")
toolong = ("REG_EXPAND_SZ", ";".join([r"C:\a folder of tools"] * 60))
cases = [("of type REG_SZ, ending in ;", ("REG_SZ", "C:\\tools;"), ("REG_SZ", f"C:\\tools;;{folder}"),
          (0, 0)),
         ("none", None, ("REG_EXPAND_SZ", folder), (0, 0)),
         ("without room for the folder", noroom, None, (2, 0)),
         ("too long to read", toolong, None, (2, 0)),
         ("holding the folder already", holding, None, (0, 0)),
         ("holding the folder in capitals, with a closing \\", holdingother, None, (0, 0)),
         ("of type REG_DWORD", ("REG_DWORD", "0x7"), None, (2, 0))]
for name, stored, added, statuses in cases:
    setpath(stored)
    status, out = run(installer, "/S")
    check(status == statuses[0], f"PATH {name}: the installer ended with {status}")
    pathis(added or stored, f"PATH {name}: installed")
    check(os.path.isfile(os.path.join(unix(folder), "adagifer.exe")), f"PATH {name}: not installed")
    status = uninstall(folder)
    check(status == statuses[1], f"PATH {name}: the uninstaller ended with {status}")
    pathis(stored, f"PATH {name}: uninstalled")
    check(not os.path.exists(unix(folder)), f"PATH {name}: the folder is left")

# PATH grown too long to read after the installer added the entry.
setpath(seed)
check(installdir([]) == 0, "installed again: the installer failed")
setpath(toolong)
check(uninstall(folder) == 2, "PATH grown too long: the uninstaller did not end with 2")
pathis(toolong, "PATH grown too long: uninstalled")

# Installed into another folder, then run again without /D=: one copy,
# in that folder, and one entry on PATH, both gone after the uninstall.
other = r"C:\apps\adagifer"
setpath(seed)
check(installdir(["/D=" + other]) == 0 and installdir([]) == 0, "/D= then none: not installed")
check(os.path.isfile(unix(other + r"\adagifer.exe")), f"/D= then none: nothing in {other}")
check(not os.path.exists(unix(folder)), f"/D= then none: a second copy in {folder}")
pathis((seed[0], seed[1] + ";" + other), "/D= then none")
check(uninstall(other) == 0, "/D= then none: the uninstaller failed")
pathis(seed, "/D= then none: uninstalled")
check(not os.path.exists(unix(other)) and not uninstallkey(), f"/D= then none: {other} or its key is left")

# A ";" in the folder's name would split its entry on PATH in two.
check(installdir([r"/D=C:\a;b"]) == 2, "a folder with a ; is not refused")
check(not os.path.exists(unix(r"C:\a;b")) and not uninstallkey(), "a folder with a ; is installed")
pathis(seed, "a folder with a ;")

# One install per user. Each sequence starts from a PATH, then installs
# (with the installer under test, or the older one) or uninstalls, or
# deletes or copies a folder by hand, and after each step the PATH, the
# uninstall entry (its folder, version and mark) and the folders that
# exist, with what they hold, must be what the step leaves. Each step is
# shown with what it left, for the log.
apps = r"C:\Apps\adg"
copy = r"C:\Apps\copy"
new, old = version(installer), version(older)
laid = sorted([*shipped, "uninstall.exe"])


def added(start, *entries):
    """The PATH start, of its type, with entries after its own."""
    return start[0], ";".join([start[1], *entries])


held = added(seed, apps)
sequences = []
for by in (installer, older):
    sequences += [
        (f"{version(by)}, then {new} into {apps}", seed, [
            (stepinstall(by), added(seed, folder), (folder, version(by), "0x1"), [folder]),
            (stepinstall(installer, "/D=" + apps), added(seed, apps), (apps, new, "0x1"), [apps]),
            (stepuninstall(apps), seed, None, [])]),
        (f"{version(by)} into {apps}, then {new} into the default folder", seed, [
            (stepinstall(by, "/D=" + apps), added(seed, apps), (apps, version(by), "0x1"), [apps]),
            (stepinstall(installer, "/D=" + folder), added(seed, folder), (folder, new, "0x1"),
             [folder]),
            (stepuninstall(folder), seed, None, [])])]
sequences += [
    (f"{old}, then {new} over it", seed, [
        (stepinstall(older), added(seed, folder), (folder, old, "0x1"), [folder]),
        (stepinstall(installer), added(seed, folder), (folder, new, "0x1"), [folder]),
        (stepuninstall(folder), seed, None, [])]),
    (f"into {apps}, deleted by hand, then into the default folder", seed, [
        (stepinstall(installer, "/D=" + apps), added(seed, apps), (apps, new, "0x1"), [apps]),
        (stepdelete(apps), added(seed, apps), (apps, new, "0x1"), []),
        (stepinstall(installer, "/D=" + folder), added(seed, folder), (folder, new, "0x1"), [folder]),
        (stepuninstall(folder), seed, None, [])]),
    (f"into {apps}, deleted by hand, installed again, then uninstalled", seed, [
        (stepinstall(installer, "/D=" + apps), added(seed, apps), (apps, new, "0x1"), [apps]),
        (stepdelete(apps), added(seed, apps), (apps, new, "0x1"), []),
        (stepinstall(installer), added(seed, apps), (apps, new, "0x1"), [apps]),
        (stepuninstall(apps), seed, None, [])]),
    (f"into {apps}, which PATH held, then into the default folder", held, [
        (stepinstall(installer, "/D=" + apps), held, (apps, new, None), [apps]),
        (stepinstall(installer, "/D=" + folder), added(held, folder), (folder, new, "0x1"), [folder]),
        (stepuninstall(folder), held, None, [])]),
    (f"a copy in {copy} uninstalled, then the install", seed, [
        (stepinstall(installer), added(seed, folder), (folder, new, "0x1"), [folder]),
        (stepcopy(folder, copy), added(seed, folder), (folder, new, "0x1"), [folder, copy]),
        (stepuninstall(copy), added(seed, folder), (folder, new, "0x1"), [folder]),
        (stepuninstall(folder), seed, None, [])]),
]
for name, start, steps in sequences:
    # What a failed sequence left would fail the next ones too.
    for where in (folder, apps, copy):
        shutil.rmtree(unix(where), ignore_errors=True)
    reg("delete", KEY, "/f")
    print(f"{name}: PATH {start}")
    setpath(start)
    for (what, act), path, key, folders in steps:
        what = f"{name}: {what}"
        status = act()
        check(status == 0, f"{what}: ended with {status}")
        stored, values = userpath(), keyvalues()
        present = {f: sorted(os.listdir(unix(f))) for f in (folder, apps, copy)
                   if os.path.exists(unix(f))}
        print(f"  {what}: PATH {stored}; key {values}; folders {sorted(present)}")
        check(stored == path, f"{what}: PATH is {stored}, not {path}")
        expected = dict(zip(("InstallLocation", "DisplayVersion", "PathAdded"), key)) if key else None
        check(values == expected, f"{what}: the uninstall entry is {values}, not {expected}")
        check(present == {f: laid for f in folders}, f"{what}: the folders hold {present}")

finish("installer")
