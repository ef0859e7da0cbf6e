// SPDX-License-Identifier: ISC
// adagifer-check's count: every run is one of the 65536 seeds, so it runs
// the picker's own draw, window and cut for each of them, and counts what
// each entry gets, in one pass over the file that serves the runs'
// windows from the chunks it scans. What it keeps grows with the seeds,
// not the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "chunks.h"
#include "digest.h"
#include "failure.h"
#include "offset.h"
#include "scan.h"

// What one seed's run does: where it starts, the "#" its entry follows
// (-1 when its window has none) and how much it prints.
struct Seedrun {
	std::int64_t offset, hashat;
	std::size_t printed;
};

// An entry with what the seeds make of it.
struct Counted {
	Entry e;
	std::int64_t index = 0; // the n-th "#" opens it
	int runs = 0;           // runs that print it
	int partial = 0;        // of those, the runs that print less than all of it
	bool wrap = false;      // the wrap-around entry, from the last "#" on
};

// What the count finds, run by run and entry by entry.
struct Counts {
	std::int64_t length = 0;
	Layout layout;
	std::vector<Seedrun> byoffset;         // the runs, by offset
	// The runs served whose "#" the pass has yet to meet, a heap with the
	// first "#" on top.
	std::vector<Seedrun> ahead;
	int nothing = 0;                       // runs that print nothing
	int nohash = 0;                        // of those, runs whose window holds no "#"
	// Of those, runs whose window's first "#" opens an entry of some bytes
	// yet is followed at once by a zero byte or the window's end: they
	// print no entry.
	int hashonly = 0;
	Entry head;                            // the bytes before the first "#"
	Counted wrap;                          // the wrap-around entry, once counted
	std::int64_t entries = 0;              // the wrap-around entry among them
	std::int64_t never = 0;                // entries no run prints
	std::int64_t cutshort = 0;             // entries some run prints cut short
	Counted shortest, longest;             // the first of each
	Counted most, least;                   // of the entries that hold a byte
	int runs = 0;                          // the seeds counted: 0 to runs - 1
	Digest digest;                         // of the bytes the pass read, in order
	bool digests = true;                   // whether the pass keeps digest
};

// Counts into `c` the runs of the seeds 0 to `runs` - 1 in `file`, of
// `length` bytes, and hands each entry to `each` once it is counted, in
// file order, the wrap-around entry last (there is none without a "#").
// A run of the program is one of all the seeds; tests may count fewer,
// so that a small file shows what only a large one would with all of
// them. Each byte is read once: the file's last bytes first, for the
// windows that go past its end, then the rest in order, at most `chunk`
// bytes to a read (chunksize, but where a test asks for small chunks to
// reach their edges). Returns what stopped it, if anything: cannot-read,
// or where the file reads as no file of `length` bytes does, changed
// (not-a-file where `length` is 0, as readsempty says); the entries
// handed over until then were counted whole. Whether the file's length
// is still `length` is the caller's to ask.
Failure count(const reader &file, std::int64_t length, Counts &c,
              const std::function<void(const Counted &)> &each, int runs = seeds,
              std::size_t chunk = chunksize);

// What `file`, of a stated length of 0, reads as: nothing, which is no
// failure; a read that fails, cannot-read; or bytes, which every run
// prints from as no empty file gives them (a file of the system's):
// not-a-file, for the check cannot count it.
Failure readsempty(const reader &file);

// The runs of `c` that start in the entry `e` or on the "#" after it,
// and of those the ones that print nothing: once the count has passed
// that "#".
std::pair<int, int> landing(const Counts &c, const Entry &e);
