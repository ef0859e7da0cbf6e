// SPDX-License-Identifier: ISC
// Every kind of message adagifer-check gives, in the one table that says
// what each is called, what it does to the exit status and what it says.
#pragma once

#include <array>
#include <cstddef>

// In the order the warnings of a file are printed.
enum class Kind {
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

// Where `kind` stands among the kinds: its row of messages, and its
// place in every table of the kinds.
constexpr std::size_t ordinal(Kind kind)
{
	return static_cast<std::size_t>(kind);
}

// How many kinds the table holds: every kind but none.
constexpr std::size_t kindcount = ordinal(Kind::none);

// What a kind does to the exit status: a note leaves it, a warning makes
// it 1 and an error 2.
enum class Level { note, warning, error };

struct Message {
	const char *name; // as printed, and as the README and manual list it
	Level level;
	const char *text; // what every message of the kind says first
	const char *rest; // what the rest are called past the listed ones
};

extern const std::array<Message, kindcount> messages;
