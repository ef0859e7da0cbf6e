// SPDX-License-Identifier: ISC
// Every kind of message adagifer-check gives, in the one table that says
// what each is called, what it does to the exit status and what it says.
#pragma once

#include <array>
#include <cstddef>
#include <string>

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
	notafile,
	cannotread,
	changed,
	outputfailed,
	scratchfailed,
	randomfailed,
	outofmemory,
	inputisoutput,
	commandline,
	// Nothing failed: no message, and no row of the table
	none
};

// How many kinds the table holds: every kind but none.
constexpr std::size_t kindcount = none;

// What a kind does to the exit status: a note leaves it, a warning makes
// it 1 and an error 2.
enum Level { note, warning, error };

struct Message {
	const char *name; // as printed, and as the README and manual list it
	Level level;
	const char *text; // what every message of the kind says first
	const char *rest; // what the rest are called past the listed ones
};

extern const std::array<Message, kindcount> messages;

// What stopped a read, a write or a check of a file: its kind, none when
// nothing did, and its text, to be said once, by whoever started the
// work, under subject, or under the file's path where subject is empty.
// Where unsaid, nothing is said, for the words would go into the input.
struct Failure {
	Kind kind = none;
	std::string why{};
	std::string subject{};
	bool unsaid = false;
};
