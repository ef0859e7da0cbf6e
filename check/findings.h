// SPDX-License-Identifier: ISC
// What adagifer-check finds from the count: each flaw as a kind, a place
// and its numbers, to be told by the report.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

#include "count.h"
#include "kinds.h"

// Findings past this many of one kind are counted, not listed.
constexpr std::size_t maxlisted = 10;

// The numbers of each kind that has some, in runs and bytes.
struct Onehash {
	int whole = 0, some = 0; // runs that print the entry whole, only some of it
	int nothing = 0;         // runs that print nothing
};
struct Bothends {
	int runs = 0; // runs that land in the last entry: each prints nothing
};
struct Percentfile {
	std::int64_t lines = 0; // lines of "%"
	bool refused = false;   // by --fix, for want of --from-percent
};
struct Crlf {
	std::int64_t crlf = 0, lf = 0; // line ends that are CR LF, line ends
};
struct Pastreach {
	std::int64_t last = 0; // the last byte a run can start at
};
struct Midline {
	bool kept = false; // by --fix, as the separator it is
};
struct Longentry {
	std::int64_t bytes = 0;
	int runs = 0, partial = 0; // runs that print it, and of those the ones that cut it short
	int nothing = 0;       // runs landing in it that print nothing
	// The entry after it, which it makes come up more often: line 0 when no
	// run lands in it or none prints that entry.
	std::int64_t afterline = 0;
	int afterruns = 0, afterpartial = 0;
};
struct Zerobyte {
	std::int64_t printed = 0; // the entry's bytes a run prints at most
	std::int64_t bytes = 0;   // its bytes
};
using Numbers = std::variant<std::monostate, Onehash, Bothends, Percentfile, Crlf, Pastreach,
                             Midline, Longentry, Zerobyte>;

// One finding.
struct Finding {
	Kind kind = Kind::none;
	std::int64_t line = 0; // 0 for the file as a whole
	Entry entry{};         // the entry it is about, where it is about one
	Numbers numbers{};
};

// The entries the long-entry rule waits on: each is judged once both its
// neighbours are known, the first once the wrap-around entry is. Of the
// two before the latest only their sizes are kept, and the last one whole
// only where it can be long: the count hands over every entry, and this is
// its busiest path.
struct Near {
	std::int64_t hashat = -1, line = 0, bytes = 0;
	int runs = 0, partial = 0;
};
struct Waiting {
	Near before, previous;
	Counted longest; // the last entry of at least half a window
	Counted first, second;
};

// The findings of one file, the first few of each kind listed, all counted.
struct Findings {
	std::array<std::vector<Finding>, kindcount> listed;
	std::array<std::int64_t, kindcount> total{};
	// The entries by the runs that print them: byseeds[n] entries are
	// printed by n runs (the vector as long as the most runs of any needs).
	std::vector<std::int64_t> byseeds;

private:
	Waiting waiting;
	friend void judgeentry(Findings &f, const Counts &c, const Counted &counted);
	friend void judgefile(Findings &f, const Counts &c);
};

// Records in `f` a finding of `kind` at `line`, about `entry`, with its
// `numbers`: the one way a finding is made.
void add(Findings &f, Kind kind, std::int64_t line = 0, const Entry &entry = {},
         const Numbers &numbers = {});

// Forgets every finding of `kind` in `f`.
void drop(Findings &f, Kind kind);

// Judges into `f` the entry `counted` as the count `c` hands it on, in
// file order, the wrap-around entry last.
void judgeentry(Findings &f, const Counts &c, const Counted &counted);

// Judges into `f` the file as a whole, once the count `c` is done with
// it.
void judgefile(Findings &f, const Counts &c);

// The exit status the findings `f` make: 2 after an error, 1 after a
// warning, else 0.
int status(const Findings &f);
