# SPDX-License-Identifier: ISC
"""The checks of a test script, counted: each failure said as it happens,
and a closing line "NAME: N passed, N failed" with the exit status."""

import sys

failures = []
passed = 0


def check(ok, what):
    """Counts one check, saying what failed where it did."""
    global passed
    if ok:
        passed += 1
    else:
        failures.append(what)
        print("FAIL " + what)


def finish(name):
    """Prints the closing line and ends the script: 1 when a check failed."""
    print(f"{name}: {passed} passed, {len(failures)} failed")
    sys.exit(1 if failures else 0)
