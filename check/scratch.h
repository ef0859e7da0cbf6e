// SPDX-License-Identifier: ISC
// What --fix writes on its way into its scratch file: held here a chunk
// at a time, the rest in the file, and taken back from any position.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "chunks.h"
#include "failure.h"
#include "system.h"

struct Scratch {
	Handle handle;
	std::string held;         // written, and not yet passed to the scratch file
	std::int64_t flushed = 0; // the bytes in the scratch file before held
	Failure failed;           // the first making, write, seek or cut refused
};

// Makes the scratch file of `s` by `make` (the system's scratchfile, or a
// test's): what the system said where it cannot, told under
// scratchfolder.
Failure openscratch(int (*make)(), Scratch &s);

// Writes what `s` holds to the scratch file.
void flush(Scratch &s);

// Where the next byte written to `s` goes.
inline std::int64_t position(const Scratch &s)
{
	return s.flushed + static_cast<std::int64_t>(s.held.size());
}

// Writes `text` to `s`, held until a chunk is full: a write to the file
// is then of chunksize bytes or more, under twice that.
inline void emit(Scratch &s, std::string_view text)
{
	s.held += text;
	if (s.held.size() >= chunksize)
		flush(s);
}

// Takes back everything written to `s` from position `at` on.
void takeback(Scratch &s, std::int64_t at);

// Writes what `s` holds and cuts the scratch file to what was written,
// whose length goes into `length`: the first making, write, seek or cut
// that failed, if any.
Failure endscratch(Scratch &s, std::int64_t &length);
