// SPDX-License-Identifier: ISC
// adagifer-check --fix: a data file written again in the clean layout.
#pragma once

#include <cstdint>
#include <string>

#include "entry.h"
#include "failure.h"
#include "findings.h"
#include "input.h"
#include "offset.h"
#include "system.h"

// A file written again: the fixed text in a scratch file of its own, and
// what there is to say of it.
struct Fixed {
	Handle scratch;          // the scratch file, which holds the fixed text; none when refused
	std::int64_t length = 0; // the fixed text's length
	Findings notes;          // of the file: what is kept or dropped that the author may not expect
	Findings written;        // of the fixed text: what the check finds there that counts
};

// Writes `file`, of `length` bytes, into `x`, a Fixed that holds nothing
// yet: into a scratch file in the clean layout, one "#" at the start of
// each entry and none at the end (the wrap-around entry last), each entry
// closed by a line end (CR LF where the file uses it throughout), no byte
// order mark, no zero bytes and no entries that are empty or of blanks
// alone; with `frompercent`, the file's entries are those between lines
// of a "%" and blanks. The fixed text is then checked, for the seeds 0 to
// `runs` - 1 (all of them but in tests). Holds a chunk of the file at a
// time, whatever its size. A file that looks like one of "%" lines is
// refused without `frompercent`, and said so in x.notes. The scratch file
// is what `make` makes, the system's by default. Returns what stopped it,
// if anything: then `x` holds no scratch file.
Failure fix(const reader &file, std::int64_t length, bool frompercent, Fixed &x, int runs = seeds,
            int (*make)() = scratchfile);

// Writes the file at `path` fixed (from "%" lines with `frompercent`) to
// standard output, never touching the file, and its notes and the fixed
// text's warnings to standard error. Returns 0 when the check finds
// nothing that counts in what it wrote and it has nothing to warn of, 1
// when it has, 2 when the file cannot be read, changes between its first
// read and its last (in its bytes, its length or time of writing, or the
// file its name names) or is standard output or error itself (of which,
// where it is standard error, it says nothing), or the scratch file (of
// which it names the folder) or standard output cannot be written.
int fixfile(const char *path, bool frompercent);

// Writes the file at `path` fixed as fixfile does, once it is open as
// `in` and drawseed has drawn, reading it through `data` (in tests, a
// reader of their own).
int fixopened(const char *path, const Input &in, const reader &data, bool frompercent);
