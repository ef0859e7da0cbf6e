// SPDX-License-Identifier: ISC
// adagifer-check's output: the summary, the warnings and the table, from
// the count and the findings, and the one printer every message goes
// through. All of the program's output leaves by out and errout.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "count.h"
#include "failure.h"
#include "findings.h"
#include "kinds.h"

// Writes `text` to standard output, held in a buffer of this file's own
// until it fills or flushout empties it; nothing once endoutput has
// ended the output.
void out(std::string_view text);

// Writes what out holds: output-failed, with what the system said, when
// standard output cannot take it (now or before), else no failure.
Failure flushout();

// Writes `text` to standard error at once, after what out holds; nothing
// once endoutput has ended the output.
void errout(std::string_view text);

// Whether standard error refused a text errout gave it, other than by
// being closed when the run started: the run then ends with 2, since what
// it said is lost.
bool errorslost();

// Prints one message of `kind` as FILE:LINE: KIND: text, the one printer
// every message goes through: FILE is `file` and LINE is `line`; the text
// is the kind's own and `detail` after it, or where `more` is set, that
// `more` of the kind were left out, by the kind's word for them. The line
// is left out where it is 0, the file where there is none (an empty name
// is a file's, shown as pathshown shows it) and the kind's text where it
// has none. Errors go to standard error with "adagifer-check: " in front,
// the rest to standard error where `toerr` is set, else to standard
// output.
void say(std::optional<std::string_view> file, std::int64_t line, Kind kind,
         std::string_view detail, bool toerr = false, std::int64_t more = 0);

// Says `failed`, once, as say prints it: under its subject, else under
// `file`, where there is one; nothing where nothing failed, or where what
// failed is standard error itself, on which it would be said.
void tell(std::optional<std::string_view> file, const Failure &failed);

// Says `failed`, the refusal of `file`, which is one of the run's streams
// by the time it is opened, as tell says it, dropping first what out
// holds, and then ends the run's output: nothing more goes to standard
// output or error, one of which is the file.
void endoutput(std::string_view file, const Failure &failed);

// Whether endoutput has ended the run's output.
bool outputended();

// The file name `path` as every message, the summary and the table show
// it, on one line and sending the terminal no control: valid UTF-8 as it
// is, each byte of a control (C0 and C1 controls, DEL, the line and
// paragraph separators and the bidirectional controls, the one set that
// entry text shows as spaces) and bytes that are not UTF-8 as \xNN; the
// empty name as "", so that it is seen.
std::string pathshown(std::string_view path);

// The entry `e` as a message names it: its line and first words.
std::string named(const Entry &e);

// Prints the findings `f` of `file` in the order of the kinds, the first
// few of each kind listed and the rest counted in one line, to standard
// error where `toerr` is set.
void report(std::string_view file, const Findings &f, bool toerr = false);

// Prints the summary of `file` from its counts `c` and findings `f`:
// size, entries, runs that print nothing, entries never printed and cut
// short, the extremes, and a histogram of the entries' odds, in block
// characters where standard output shows them, else in ASCII.
void summary(std::string_view file, const Counts &c, const Findings &f);

// The histogram of the entries' odds, `byseeds`[n] entries printed by n
// runs, under a line that names the even share (1 in as many as there are
// entries), one line a row within 72 columns: a row of the entries no run
// prints where there are any, then rows of their share of the runs over
// the even share, centred on 1 and 0.1, 0.25, 0.5 or 1 wide, the
// narrowest that keeps every row at 12 or fewer, from the least printed
// entry's row to the most printed one's (the last taking every entry
// above it where even rows of 1 are too many); each with its range, its
// entries and a bar scaled to the largest row, in block characters where
// `blocks` is set, else in "#".
std::string histogram(const std::vector<std::int64_t> &byseeds, bool blocks);

// The table, tab-separated: its header, once for all the files, a row
// per entry, and the row of the runs that find no "#". Where several files
// share it, each row begins with its file, in a column "file" of its own.

// Prints the header, with the column "file" where `withfile` is set.
void tablehead(bool withfile);

// Prints the row of the entry `counted`, `file` first where it is not
// empty. Its text is the entry's first bytes, cut at a character's end,
// each control (as pathshown lists them) as a space and bytes that are
// not UTF-8 as \xNN.
void tablerow(std::string_view file, const Counted &counted);

// Prints the row of the runs of `c` that find no "#", `file` first where
// it is not empty.
void tableend(std::string_view file, const Counts &c);
