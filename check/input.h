// SPDX-License-Identifier: ISC
// The data file as adagifer-check and its --fix open it: its handle, its
// length and its stamp, taken before the first read, against which the
// file is held after the last.
#pragma once

#include <cstdint>
#include <span>

#include "system.h"

struct Input {
	int handle = -1;
	std::int64_t length = 0;
	Stamp before;         // the file as it stood when opened
	std::int64_t clock = 0; // the real-time clock then, by now
};

// Whether the stamp cannot vouch for a reading of the file: it was
// written less than a second before it was opened, or later, within a
// tick of the file system's clock, which a write still going on as it is
// read leaves unchanged.
bool racy(const Input &in);

// Whether any of the files at paths is standard output or error, which
// the run would write over while it reads them, checked by their names
// before a byte is written: where one is standard output it says so
// (input-is-output) on standard error, where one is standard error it
// says nothing, for a word would go into the file. A standard output on
// disk that the system names not could be any of them: it says so
// (output-failed). A file that is no regular file is left to openinput.
bool intooutput(std::span<const char *const> paths);

// Opens the data file at path: false once it has said why it cannot
// (cannot-open, not-a-file, the latter also for a file the system makes
// up as it is read, whose stated length says nothing of its bytes), or
// why the file opened is not to be read, as intooutput says it, held to
// the streams by its handle, whatever its name names by then.
bool openinput(const char *path, Input &in);

// Whether the open file still holds what it held when opened, as far as
// its stamp tells, and path still names it: where not, says so (changed)
// and what changed: its length, its time of writing, or the file its name
// names.
bool unchanged(const char *path, const Input &in);
