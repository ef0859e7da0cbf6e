// SPDX-License-Identifier: ISC
#include "kinds.h"

// Rows stand in the order of Kind, for say takes messages[ordinal(kind)]: crlf, the ninth kind,
// reads row 8. A kind added to the enum needs its row at the same place; a row too many does not
// compile, but one too few leaves a last row of null pointers, which say would read. A text or
// rest with nothing to say is therefore "", never null: command-line's empty text makes say print
// the detail alone, without a ": " before it. The rest follows a count, as in "and 3 more empty
// entries". The usage text joins the notes' names in row order: "one-hash, crlf and joined".
const std::array<Message, kindcount> messages = {{
	{"empty-file", Level::warning, "the file is empty: every run prints nothing", ""},
	{"no-hash", Level::warning, "no \"#\": every run prints nothing", ""},
	{"one-hash", Level::note, "a single \"#\"", ""},
	{"both-ends", Level::warning,
	 "begins and ends with \"#\": the wrap-around entry between the last \"#\" and the first "
	 "is empty",
	 ""},
	{"neither-end", Level::warning,
	 "neither begins nor ends with \"#\": the last entry and the first are joined into one "
	 "wrap-around entry; begin the file with \"#\"",
	 ""},
	{"past-reach", Level::warning, "longer than any offset a run draws: the file's tail is never reached",
	 ""},
	{"byte-order-mark", Level::warning,
	 "a UTF-8 byte order mark begins the file: its three bytes belong to the wrap-around entry "
	 "and are printed with it; adagifer-check --fix removes it",
	 ""},
	{"percent-file", Level::warning,
	 "this looks like a file of entries separated by lines holding only \"%\"", ""},
	{"crlf", Level::note, "most line ends are CR LF", ""},
	{"mid-line-hash", Level::warning, "a \"#\" inside a line", "\"#\" inside a line"},
	{"no-line-end", Level::warning, "an entry without a line end: the prompt follows it on the same line",
	 "entries without a line end"},
	{"empty-entry", Level::warning, "an empty entry: the runs that print it print nothing",
	 "empty entries"},
	{"blank-entry", Level::warning,
	 "an entry of blanks alone (spaces, tabs, line ends): the runs that print it print only a "
	 "blank line",
	 "entries of blanks alone"},
	{"long-entry", Level::warning,
	 "an entry that, with a neighbour, is longer than a run's window shows whole",
	 "long entries"},
	{"zero-byte", Level::warning, "a zero byte, which ends the text where it stands",
	 "entries with a zero byte"},
	{"never-printed", Level::warning, "an entry no run prints: no run lands before it, or each that does meets a zero byte or "
	 "its window's end first",
	 "entries never printed"},
	{"no-entry", Level::warning, "the result would hold no entry: nothing is written", ""},
	{"hash-in-entry", Level::warning, "a \"#\" in this entry, which \"#\" would split: left out",
	 "entries left out"},
	{"joined", Level::note,
	 "neither begins nor ends with \"#\": the last entry and the first are written as the one "
	 "entry adagifer prints of them, at the end",
	 ""},
	{"cannot-open", Level::error, "cannot be opened", ""},
	{"not-a-file", Level::error, "not a regular file", ""},
	{"cannot-read", Level::error, "cannot be read", ""},
	{"changed", Level::error, "it changed while being read", ""},
	{"output-failed", Level::error, "cannot be written", ""},
	{"scratch-failed", Level::error, "a scratch file cannot be made or written in this folder", ""},
	{"random-failed", Level::error,
	 "the system's random source gives no number, without which --fix cannot hold its two "
	 "readings of the file to each other",
	 ""},
	{"out-of-memory", Level::error, "the system gives the run no more memory", ""},
	{"input-is-output", Level::error, "input file is output file", ""},
	{"command-line", Level::error, "", ""},
}};
