// SPDX-License-Identifier: ISC
// What adagifer-check finds from the count: each flaw as a kind, a place
// and its numbers, to be printed by the report.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "count.h"
#include "kinds.h"

// Findings past this many of one kind are counted, not listed.
constexpr std::size_t listed = 10;

// One finding. What n holds, by kind:
//   one-hash: runs that print the entry whole, runs that print some of
//     it, runs that print nothing
//   both-ends: runs that print the empty wrap-around entry
//   percent-file: lines of "%"
//   crlf: line ends that are CR LF, line ends
//   past-reach: the last byte a run can start at
//   long-entry: its bytes, its runs, of those the ones that cut it, runs
//     landing in it that print nothing, the line of the entry after it
//     (0 when no run lands in it or none prints that entry), that entry's
//     runs, and of those the ones that cut it
//   zero-byte: the bytes of the entry a run prints at most, its bytes
struct Finding {
	Kind kind = kinds;
	std::int64_t line = 0; // 0 for the file as a whole
	std::string name;      // the entry it is about, as a message names it, or ""
	std::array<std::int64_t, 7> n{};
};

// A finding of kind at line, about the entry name, with the numbers n.
Finding finding(Kind kind, std::int64_t line = 0, std::string name = {},
                std::array<std::int64_t, 7> n = {});

// An entry as its neighbours see it.
struct Near {
	std::int64_t hash = -1, line = 0, bytes = 0;
	int seeds = 0, cut = 0;
};

// The findings of one file, the first few of each kind kept, all counted.
struct Findings {
	std::array<std::vector<Finding>, kinds> listed;
	std::array<std::int64_t, kinds> total{};
	// The entries the long-entry rule waits on: each is judged once both
	// its neighbours are known, the first once the wrap-around entry is.
	// Of the two before the latest only their sizes are kept, and the last
	// one whole only where it can be long: the count hands over every
	// entry, and this is its busiest path.
	Near before, previous;
	Counted longest;  // the last entry of at least half a window
	Counted first, second;
	// "#" inside lines, kept until the whole file shows whether they are slips.
	std::vector<Finding> midlines;
	std::int64_t allmidlines = 0;
};

// Whether a finding of kind should be kept, having counted it: the first
// listed of each kind are.
bool keep(Findings &f, Kind kind);

// Counts a finding and keeps it if it is among the first of its kind.
void add(Findings &f, const Finding &x);

// The entry as a message names it: its line and first words.
std::string named(const Entry &e);

// Judges one entry as the count hands it on, in file order, the
// wrap-around entry last.
void judgeentry(Findings &f, const Counts &c, const Counted &x);

// Judges the file as a whole, once the count is done with it.
void judgefile(Findings &f, const Counts &c);

// The exit status the findings make: 2 after an error, 1 after a
// warning, else 0.
int status(const Findings &f);
