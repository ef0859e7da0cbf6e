// SPDX-License-Identifier: ISC
// One pass over a data file, entry by entry, for adagifer-check and its
// --fix: where each "#" is, on which line, and what each entry holds.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "chunks.h"
#include "entry.h"
#include "failure.h"
#include "marks.h"

// How many of an entry's first bytes the scan keeps, to name it by.
constexpr std::size_t startsize = 40;

// An entry as the scan meets it: the bytes from one "#" to the next, or to
// the file's end. The bytes before the first "#" come first, with hashat -1.
struct Entry {
	std::int64_t hashat = -1;  // offset of the "#" that opens it
	std::int64_t line = 1;     // line of that "#", from 1
	std::int64_t bytes = 0;    // its length
	std::int64_t zero = -1;    // offset of its first zero byte, if any
	std::int64_t zeroline = 0; // and that byte's line
	bool midline = false;      // its "#" does not start a line
	bool toend = false;        // it runs to the file's end, not to a "#"
	bool inked = false;        // it holds a byte that is no blank (space, tab, CR, line end)
	char last = '\0';          // its last byte, if it has one
	std::size_t startlen = 0;  // how many of start it holds
	std::array<char, startsize> start{}; // its first bytes
};

// The first bytes of the entry `e`, at most startsize.
std::string_view opening(const Entry &e);

// Appends `text` to the first bytes of the entry `e`, as far as they
// have room.
inline void addopening(Entry &e, std::string_view text)
{
	// An entry's first run most often fills them: a copy of a known size.
	if (e.startlen == 0 && text.size() >= startsize) {
		std::memcpy(e.start.data(), text.data(), startsize);
		e.startlen = startsize;
		return;
	}
	std::size_t n = std::min(text.size(), startsize - e.startlen);
	std::copy_n(text.data(), n, e.start.data() + e.startlen);
	e.startlen += n;
}

// Whether `run` holds a byte that is none of `blanks`: a loop the
// compiler sees whole, `blanks` unrolled, where the first byte most often
// answers.
inline bool holdsother(std::string_view run, std::string_view blanks)
{
	for (char c : run) {
		bool among = false;
		for (char b : blanks)
			among = among || c == b;
		if (!among)
			return true;
	}
	return false;
}

// What the file as a whole shows.
struct Layout {
	std::int64_t hashes = 0;   // "#" in all
	std::int64_t midlines = 0; // "#" that do not start a line
	std::int64_t lf = 0;       // line ends
	std::int64_t crlf = 0;     // line ends that are CR LF
	std::int64_t percents = 0; // lines of a "%" and blanks (spaces, tabs, CR) only
	bool bom = false;          // it begins with a UTF-8 byte order mark
	bool operator==(const Layout &) const = default;
};

// A UTF-8 byte order mark.
constexpr std::string_view bom = "\xef\xbb\xbf";

// Whether a "#" inside a line of the file whose layout is `layout` is a
// slip: only where "#" otherwise start lines.
bool slips(const Layout &layout);

// Whether `line`, a line's bytes, its line end left out, separates
// entries in a file of "%" lines: a "%" and then only spaces, tabs and CR.
bool percentline(std::string_view line);

// A line as it is read, in runs of its bytes: whether it is so far a line
// of a "%" and blanks.
struct Percentline {
	int state = 0; // 0 at its start, 1 while it is one, -1 once it is not
};

// Adds `run`, the next bytes of `line`, which hold no line end.
inline void extend(Percentline &line, std::string_view run)
{
	if (line.state == 0 && !run.empty())
		line.state = run.front() == '%' && percentline(run) ? 1 : -1;
	else if (line.state == 1 && holdsother(run, " \t\r"))
		line.state = -1;
}

// Whether `line` so far is a "%" and blanks.
inline bool ispercent(const Percentline &line)
{
	return line.state > 0;
}

// The wrap-around entry: `tail`, the entry of the last "#", going on into
// `head`, the bytes before the first "#".
Entry wraparound(const Entry &tail, const Entry &head);

// Takes no text: for a scan of the entries alone.
constexpr auto notext = [](std::string_view) {};

// Where a scan is between one chunk and the next.
struct Scanstate {
	std::int64_t line = 1;  // the line the next byte is on
	std::int64_t index = 0; // the entry being read: the n-th "#" opened it
	char previous = '\n';   // the byte before the next
	Percentline percent;    // the line so far
};

// Adds `run`, bytes of `entry`, to its length, its last byte and its
// first bytes, and whether it holds a byte that is none of `blanks`.
inline void addbytes(Entry &entry, std::string_view run, std::string_view blanks)
{
	entry.bytes += static_cast<std::int64_t>(run.size());
	entry.last = run.back();
	entry.inked = entry.inked || holdsother(run, blanks);
	if (entry.startlen < startsize)
		addopening(entry, run);
}

// Adds `run`, bytes of `entry` that hold no "#" or line end, the scan
// being at `s`; a zero byte among them is the scan's to note.
inline void addrun(Scanstate &s, Entry &entry, std::string_view run)
{
	addbytes(entry, run, " \t\r");
	extend(s.percent, run);
	s.previous = run.back();
}

// Adds `run`, bytes of `entry` in which no line starts with "%" and
// which hold `lines` line ends, the line before them being no line of a
// "%" and blanks, to the scan at `s` and to `layout`; a zero byte among
// them is not the scan's to note.
inline void addlines(Scanstate &s, Layout &layout, Entry &entry, std::string_view run,
                     const Lineends &lines)
{
	addbytes(entry, run, " \t\r\n");
	s.line += lines.lf;
	layout.lf += lines.lf;
	layout.crlf += lines.crlf;
	// The line it ends in starts past its last line end, not with "%".
	s.percent.state = run.back() == '\n' ? 0 : -1;
	s.previous = run.back();
}

// Ends the line at a line end, a byte of `entry`, the scan being at `s`.
inline void endline(Scanstate &s, Layout &layout, Entry &entry)
{
	++entry.bytes;
	entry.last = '\n';
	if (entry.startlen < startsize)
		addopening(entry, "\n");
	++s.line;
	++layout.lf;
	layout.crlf += s.previous == '\r' ? 1 : 0;
	layout.percents += ispercent(s.percent) ? 1 : 0;
	s.percent = {};
	s.previous = '\n';
}

// Begins in `entry` the entry that the "#" at offset `at` opens, once the
// one before it has been handed over.
inline void openentry(Scanstate &s, Layout &layout, Entry &entry, std::int64_t at)
{
	++s.index;
	++layout.hashes;
	// Right after a "#" it closes an empty entry, a slip of its own.
	bool inside = s.previous != '\n' && s.previous != '#';
	// Field by field: its first bytes need no clearing.
	entry.hashat = at;
	entry.line = s.line;
	entry.bytes = 0;
	entry.zero = -1;
	entry.zeroline = 0;
	entry.midline = inside;
	entry.last = '\0';
	entry.inked = false;
	entry.startlen = 0;
	layout.midlines += inside ? 1 : 0;
	extend(s.percent, "#");
	s.previous = '#';
}

// Takes a byte order mark that begins `bytes`, the file's first bytes,
// into `entry`, the first, no part of a line: where the scan goes on.
inline std::size_t takebom(std::string_view bytes, Layout &layout, Entry &entry)
{
	if (!bytes.starts_with(bom))
		return 0;
	layout.bom = true;
	addbytes(entry, bom, " \t\r");
	return bom.size();
}

// Hands over to `take` the entry that the "#" at bytes[i] closes, `bytes`
// being the piece of the file at offset `at`, and the empty entries of
// the run of "#" it begins, opening the entry of the run's last: where
// the bytes after the run begin.
template <typename Take>
std::size_t takehashes(std::string_view bytes, std::int64_t at, std::size_t i, Scanstate &s,
                       Layout &layout, Entry &entry, const Take &take)
{
	take(entry, s.index);
	openentry(s, layout, entry, at + static_cast<std::int64_t>(i));
	// A run of "#" is the worst case, every byte an entry: each "#" of it
	// closes an empty entry that differs from the one before only in
	// where its "#" is.
	for (; i + 1 < bytes.size() && bytes[i + 1] == '#'; ++i) {
		take(entry, s.index);
		++s.index;
		++layout.hashes;
		entry.hashat = at + static_cast<std::int64_t>(i + 1);
		entry.midline = false;
	}
	return i + 1;
}

// Scans `bytes`, the piece of the file at offset `at`, by the blocks of
// Blocks, going on from `s` as scan describes: each entry the piece
// closes goes to `take`, its bytes in runs to `text`. The pieces come in
// order, each once, the first at offset 0.
template <typename Blocks, typename Take, typename Text>
void scanchunk(std::string_view bytes, std::int64_t at, Scanstate &s, Layout &layout, Entry &entry,
               const Take &take, const Text &text)
{
	std::size_t i = at == 0 ? takebom(bytes, layout, entry) : 0, textat = 0;
	Marks marks;
	marks.first = i;
	marks.before = s.previous;
	while (i < bytes.size()) {
		if (s.percent.state != 1) {
			// Up to the next "#", line that starts with "%", or the
			// entry's first zero byte, in one go, its line ends counted
			// in bulk: no line among them is one of a "%" and blanks.
			Lineends lines;
			std::size_t j = nextevent<Blocks>(marks, bytes, i, entry.zero < 0, lines);
			if (j > i)
				addlines(s, layout, entry, bytes.substr(i, j - i), lines);
			i = j;
			if (j == bytes.size())
				break;
			if (bytes[j] == '\0') {
				entry.zero = at + static_cast<std::int64_t>(j);
				entry.zeroline = s.line;
				continue;
			}
		}
		if (bytes[i] == '#') {
			if (i > textat)
				text(bytes.substr(textat, i - textat));
			i = textat = takehashes(bytes, at, i, s, layout, entry, take);
			continue;
		}
		// A line that starts with "%", or the rest of it: up to the next
		// "#" or line end; an entry's first zero byte is noted on the way.
		std::size_t j = nextmark<Blocks>(marks, bytes, i, entry.zero < 0);
		if (j < bytes.size() && bytes[j] == '\0') {
			entry.zero = at + static_cast<std::int64_t>(j);
			entry.zeroline = s.line;
			j = nextmark<Blocks>(marks, bytes, j + 1, false);
		}
		if (j > i)
			addrun(s, entry, bytes.substr(i, j - i));
		if (j == bytes.size())
			break;
		if (bytes[j] == '#') {
			// The "#" ends the line's chance to be one of a "%" and
			// blanks: the look ahead takes it from here.
			s.percent.state = -1;
			i = j;
			continue;
		}
		endline(s, layout, entry);
		i = j + 1;
	}
	if (bytes.size() > textat)
		text(bytes.substr(textat));
}

// Ends the scan at the file's end, where `s` has come: its last line is
// counted into `layout`, and its last entry, `entry`, goes to `take`.
template <typename Take>
void endscan(Scanstate &s, Layout &layout, Entry &entry, const Take &take)
{
	layout.percents += ispercent(s.percent) ? 1 : 0;
	entry.toend = true;
	take(entry, s.index);
}

// Scans `file` as scan does, by the blocks of Blocks.
template <typename Blocks, typename Take, typename Text>
Failure scanwith(const reader &file, std::int64_t length, Layout &layout, Entry &entry,
                 const Take &take, const Text &text)
{
	entry = Entry();
	Scanstate s;
	Failure failed = readchunks(file, 0, length, [&](std::string_view bytes, std::int64_t at) {
		scanchunk<Blocks>(bytes, at, s, layout, entry, take, text);
	});
	if (!failed)
		endscan(s, layout, entry, take);
	return failed;
}

// Reads the first `length` bytes of `file` once, in order, never more,
// reading each entry into `entry` (storage of the caller's, so that it
// need not be copied), which goes to `take` once the next "#" or the
// file's end closes it, with its index: 0 for the bytes before the first
// "#" (always handed over, empty or not), n for the entry the n-th "#"
// opens. When `take` is called, `layout` counts everything before the "#"
// that closes the entry (that "#" not yet among its hashes); at the end
// it counts the whole file. `text` gets an entry's bytes, its "#" left
// out, in runs as they are read, all of them before `take` gets that
// entry; `entry` has been read up to a run's end when `text` gets it, so
// a run holds no zero byte where entry.zero is still -1. A byte order
// mark at the file's start is part of the first entry's bytes but no part
// of a line: a "#" right after it starts its line. Returns what stopped
// it, if anything. A template, so that `take` and `text` are inlined into
// the loop, which runs once for every entry of the file; the blocks are
// the processor's (withblocks).
template <typename Take, typename Text>
Failure scan(const reader &file, std::int64_t length, Layout &layout, Entry &entry, const Take &take,
             const Text &text)
{
	return withblocks([&](auto blocks) {
		return scanwith<decltype(blocks)>(file, length, layout, entry, take, text);
	});
}
