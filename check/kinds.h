// SPDX-License-Identifier: ISC
// Every kind of message adagifer-check gives, in the one table that says
// what each is called, what it does to the exit status and what it says.
#pragma once

#include <array>
#include <cstddef>

// In the order the warnings of a file are printed.
enum Kind {
	emptyfile,
	nohash,
	onehash,
	bothends,
	neitherend,
	pastreach,
	byteorder,
	percentfile,
	crlf,
	midline,
	noend,
	emptyentry,
	blankentry,
	longentry,
	zerobyte,
	neverprinted,
	// --fix's own
	noentry,
	hashinentry,
	joined,
	// What ends a run with status 2
	cannotopen,
	notregular,
	cannotread,
	changed,
	outputfailed,
	scratchfailed,
	randomfailed,
	inputisoutput,
	commandline,
	kinds
};

// What a kind does to the exit status: a note leaves it, a warning makes
// it 1 and an error 2.
enum Level { note, warning, error };

struct Message {
	const char *name; // as printed, and as the README and manual list it
	Level level;
	const char *text; // what every message of the kind says first
	const char *rest; // what the rest are called past the listed ones
};

extern const std::array<Message, kinds> messages;
