// SPDX-License-Identifier: ISC
#include "kinds.h"

// Gives each Kind its printed name, level and wording, looked up by using the kind's value as the
// index. Rows must therefore stand in the order of the enum: onehash has the value 2, so
// messages[2] has to be the "one-hash" row. The compiler catches a row too many but not two
// swapped, nor one left out, which shifts the rows after it and leaves the last with null strings.
// Changing a level reaches beyond the wording: the usage text names every note, now "one-hash,
// crlf and joined", and --fix drops whatever is no warning from its findings on the fixed text.
const std::array<Message, kindcount> messages = {{
	{"empty-file", warning, "the file is empty: every run prints nothing", ""},
	{"no-hash", warning, "no \"#\": every run prints nothing", ""},
	{"one-hash", note, "a single \"#\"", ""},
	{"both-ends", warning,
	 "begins and ends with \"#\": the wrap-around entry between the last \"#\" and the first "
	 "is empty",
	 ""},
	{"neither-end", warning,
	 "neither begins nor ends with \"#\": the last entry and the first are joined into one "
	 "wrap-around entry; begin the file with \"#\"",
	 ""},
	{"past-reach", warning, "longer than any offset a run draws: the file's tail is never reached",
	 ""},
	{"byte-order-mark", warning,
	 "a UTF-8 byte order mark begins the file: its three bytes belong to the wrap-around entry "
	 "and are printed with it; adagifer-check --fix removes it",
	 ""},
	{"percent-file", warning,
	 "this looks like a file of entries separated by lines holding only \"%\"", ""},
	{"crlf", note, "most line ends are CR LF", ""},
	{"mid-line-hash", warning, "a \"#\" inside a line", "\"#\" inside a line"},
	{"no-line-end", warning, "an entry without a line end: the prompt follows it on the same line",
	 "entries without a line end"},
	{"empty-entry", warning, "an empty entry: the runs that print it print nothing",
	 "empty entries"},
	{"blank-entry", warning,
	 "an entry of blanks alone (spaces, tabs, line ends): the runs that print it print only a "
	 "blank line",
	 "entries of blanks alone"},
	{"long-entry", warning,
	 "an entry that, with a neighbour, is longer than a run's window shows whole",
	 "long entries"},
	{"zero-byte", warning, "a zero byte, which ends the text where it stands",
	 "entries with a zero byte"},
	{"never-printed", warning, "an entry no run prints: no run lands before it, or each that does meets a zero byte or "
	 "its window's end first",
	 "entries never printed"},
	{"no-entry", warning, "the result would hold no entry: nothing is written", ""},
	{"hash-in-entry", warning, "a \"#\" in this entry, which \"#\" would split: left out",
	 "entries left out"},
	{"joined", note,
	 "neither begins nor ends with \"#\": the last entry and the first are written as the one "
	 "entry adagifer prints of them, at the end",
	 ""},
	{"cannot-open", error, "cannot be opened", ""},
	{"not-a-file", error, "not a regular file", ""},
	{"cannot-read", error, "cannot be read", ""},
	{"changed", error, "it changed while being read", ""},
	{"output-failed", error, "cannot be written", ""},
	{"scratch-failed", error, "a scratch file cannot be made or written in this folder", ""},
	{"random-failed", error,
	 "the system's random source gives no number, without which --fix cannot hold its two "
	 "readings of the file to each other",
	 ""},
	{"out-of-memory", error, "the system gives the run no more memory", ""},
	{"input-is-output", error, "input file is output file", ""},
	{"command-line", error, "", ""},
}};
