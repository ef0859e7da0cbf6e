// SPDX-License-Identifier: ISC
// The data file as adagifer-check and its --fix open it: its handle, its
// length and its stamp, taken before the first read, against which the
// file is held after the last.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "failure.h"
#include "system.h"

struct Input {
	Handle handle;          // closed once the Input goes
	std::int64_t length = 0;
	Stamp before;           // the file as it stood when opened
	std::int64_t clock = 0; // the real-time clock then, by now
};

// Whether the stamp of `in` cannot vouch for a reading of the file: it
// was written less than a second before it was opened, or later, within
// a tick of the file system's clock, which a write still going on as it
// is read leaves unchanged.
bool racy(const Input &in);

// What refuses a run over the files at `paths`, because one is standard
// output or error, which the run would write over while it reads them,
// checked by their names before a byte is written: input-is-output,
// under each path that is standard output, and where one is standard
// error, one failure of standard error, which is never said, for a word
// would go into the file. A standard output on disk that the system names
// not could be any of them: output-failed, under standard output, once.
// Nothing where no path is either. A file that is no regular file is left
// to openinput.
std::vector<Failure> intooutput(std::span<const char *const> paths);

// Opens the data file at `path` into `in`, whose handle closes it once
// `in` goes: what stops it, if anything (cannot-open, not-a-file, the
// latter also for a file the system makes up as it is read, whose stated
// length says nothing of its bytes), or why the file opened is not to be
// read, as intooutput tells it, held to the streams by its handle,
// whatever its name names by then.
Failure openinput(const char *path, Input &in);

// Whether `failed`, as openinput gives it, refuses the file for being one
// of the streams, or for a standard output the system names not, which
// could be it: input-is-output or output-failed.
bool isoutput(const Failure &failed);

// What changed the file open as `in` since it was opened, as far as its
// stamp tells, or the file `path` names: changed, with its length, its
// time of writing, or the file its name names now; no failure where
// nothing did.
Failure changes(const char *path, const Input &in);

// What a reading of the file `path`, open as `in`, that ended in `failed`
// comes to: `failed` where it is a failure of no reading (a scratch
// file's, say) or says a change already; else what changed the file
// since it was opened, where something did, which is then what made the
// reading fail (an empty file that grew reads as bytes); else `failed`.
Failure afterreading(const char *path, const Input &in, Failure failed);
