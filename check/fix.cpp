// SPDX-License-Identifier: ISC
#include "fix.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "count.h"
#include "digest.h"
#include "input.h"
#include "platform.h"
#include "report.h"
#include "scan.h"
#include "system.h"

namespace
{

// The bytes an entry may hold and still print as nothing but blank space.
constexpr std::string_view blanks = " \t\r\n";

// The bytes before the file's first "#", as the first reading found them.
struct Head {
	std::int64_t bytes = 0;
	Digest read; // of their runs, as the scan hands them to text
};

// The fixed text as it is written: held here a chunk at a time, the rest
// in the scratch file. Entries are opened by "#" only once they hold a
// byte, and closed by a line end; one of blanks alone is taken back whole.
struct Writer {
	int handle = -1;
	std::string held;
	std::int64_t flushed = 0; // the bytes in the scratch file before held
	bool failed = false;
	std::string_view eol = "\n";
	bool inentry = false;   // an entry has been begun
	bool inked = false;     // and holds a byte that is no blank
	std::int64_t begun = 0; // where its "#" is
	char last = '\0';       // its last byte
};

// Where the next byte written goes.
std::int64_t position(const Writer &w)
{
	return w.flushed + static_cast<std::int64_t>(w.held.size());
}

// Writes what is held to the scratch file.
void flush(Writer &w)
{
	w.failed = w.failed || !writescratch(w.handle, w.held);
	w.flushed += static_cast<std::int64_t>(w.held.size());
	w.held.clear();
}

// Writes text, holding it until a chunk is full.
void emit(Writer &w, std::string_view text)
{
	w.held += text;
	if (w.held.size() >= chunksize)
		flush(w);
}

// Takes back everything written from position at on.
void takeback(Writer &w, std::int64_t at)
{
	if (at >= w.flushed) {
		w.held.resize(static_cast<std::size_t>(at - w.flushed));
		return;
	}
	w.held.clear();
	w.failed = w.failed || !seekscratch(w.handle, at);
	w.flushed = at;
}

// Writes run, bytes of the entry that hold no zero byte.
void putrun(Writer &w, std::string_view run)
{
	if (run.empty())
		return;
	if (!w.inentry) {
		w.begun = position(w);
		emit(w, "#");
		w.inentry = true;
		w.inked = false;
	}
	emit(w, run);
	w.inked = w.inked || run.find_first_not_of(blanks) != std::string_view::npos;
	w.last = run.back();
}

// Writes bytes of the entry, leaving out zero bytes, which can run for
// gigabytes in a sparse file.
void put(Writer &w, std::string_view bytes)
{
	for (;;) {
		std::size_t from = bytes.find_first_not_of('\0');
		if (from == std::string_view::npos)
			return;
		bytes.remove_prefix(from);
		std::size_t zero = std::min(bytes.find('\0'), bytes.size());
		putrun(w, bytes.substr(0, zero));
		bytes.remove_prefix(zero);
	}
}

// Ends the entry, with a line end where it has none: a CR it ends in
// becomes the CR of a CR LF. One of blanks alone is taken back.
void endentry(Writer &w)
{
	if (w.inentry && !w.inked)
		takeback(w, w.begun);
	else if (w.inentry && w.last == '\r' && w.eol == "\r\n")
		emit(w, "\n");
	else if (w.inentry && w.last != '\n')
		emit(w, w.eol);
	w.inentry = false;
}

// Writes the file's start, up to its first "#", at the end of the last
// entry, which it joins: what stopped it, if anything (a start that reads
// otherwise than it first did has changed), and in kept whether it held
// a byte that stays.
Failure joinhead(const reader &file, const Layout &layout, const Head &head, Writer &w, bool &kept)
{
	Digest read;
	// Read from the file's start, in the runs the scan read it in.
	Failure failed = readchunks(file, 0, head.bytes, [&](std::string_view bytes, std::int64_t at) {
		mix(read, bytes);
		if (at == 0 && layout.bom)
			bytes.remove_prefix(std::min(bytes.size(), bom.size()));
		kept = kept || bytes.find_first_not_of('\0') != std::string_view::npos;
		put(w, bytes);
	});
	return failed.kind == kinds && sum(read) != sum(head.read) ? Failure{changed, bytesmoved}
	                                                            : failed;
}

// Entries separated by "#": the bytes before the first "#" end the last
// entry, read again once it is written.
Failure hashes(const reader &file, std::int64_t length, const Layout &layout, const Head &head,
               Writer &w, Layout &again, Digest &read, Findings &notes)
{
	bool inhead = true, start = true;
	Failure failed;
	Entry entry;
	auto text = [&](std::string_view bytes) {
		if (inhead && layout.hashes > 0)
			return;
		if (inhead && start && layout.bom)
			bytes.remove_prefix(bom.size());
		start = false;
		// The scan has looked for zero bytes in the entry so far.
		if (entry.zero < 0)
			putrun(w, bytes);
		else
			put(w, bytes);
	};
	auto take = [&](const Entry &e, std::int64_t index) {
		if (index == 0) {
			inhead = false;
			if (layout.hashes == 0)
				endentry(w);
			return;
		}
		if (e.midline && slips(layout))
			add(notes, midline, e.line, e, Midline{true});
		if (e.toend) {
			// Said where both the last entry and the start hold bytes that
			// stay, and the two are no blanks alone.
			bool tail = w.inentry, kept = false;
			failed = joinhead(file, layout, head, w, kept);
			if (tail && kept && w.inked)
				add(notes, joined);
		}
		endentry(w);
	};
	Mixing mixing{file, &read};
	Failure scanned = scan({mixedread, &mixing}, length, again, entry, take, text);
	return scanned.kind != kinds ? scanned : failed;
}

// Where the entries of a file of "%" lines stand as it is written: each
// line goes out as it comes, and is taken back when it ends as a
// separator; an entry that holds a "#", which would split it, is taken
// back whole.
struct Lines {
	std::int64_t lineno = 1, hashline = 0;
	std::int64_t linestart = 0, entrystart = 0; // where each was begun
	bool openatline = false;  // the entry was begun when the line was
	bool inkedatline = false; // and held a byte that is no blank
	Percentline candidate;    // this line
};

// Ends the entry the lines are in.
void endlines(Writer &w, Lines &l, Findings &notes)
{
	if (l.hashline > 0) {
		takeback(w, l.entrystart);
		w.inentry = false;
		add(notes, hashinentry, l.hashline);
	} else {
		endentry(w);
	}
	l.hashline = 0;
	l.entrystart = position(w);
}

// Takes back the line just ended, a separator, and ends the entry before it.
void separator(Writer &w, Lines &l, Findings &notes)
{
	takeback(w, l.linestart);
	w.inentry = l.openatline;
	w.inked = l.inkedatline;
	w.last = '\n';
	endlines(w, l, notes);
}

// Writes bytes of a file of "%" lines, as the scan reads them.
void feedlines(Writer &w, Lines &l, Findings &notes, std::string_view bytes)
{
	while (!bytes.empty()) {
		// Up to the next line end, or all of it.
		std::size_t end = bytes.find('\n');
		std::string_view part = bytes.substr(0, end == std::string_view::npos ? bytes.size() : end);
		extend(l.candidate, part);
		if (part.find('#') != std::string_view::npos && l.hashline == 0)
			l.hashline = l.lineno;
		put(w, part);
		if (end == std::string_view::npos)
			return;
		if (ispercent(l.candidate))
			separator(w, l, notes);
		else
			put(w, "\n");
		++l.lineno;
		l.candidate = {};
		l.linestart = position(w);
		l.openatline = w.inentry;
		l.inkedatline = w.inked;
		bytes.remove_prefix(end + 1);
	}
}

// Entries separated by lines of a "%" and blanks.
Failure percents(const reader &file, std::int64_t length, const Layout &layout, Writer &w,
                 Layout &again, Digest &read, Findings &notes)
{
	Lines l;
	std::size_t skip = layout.bom ? bom.size() : 0;
	Entry entry;
	auto lines = [&](std::string_view bytes) {
		std::size_t n = std::min(skip, bytes.size());
		skip -= n;
		feedlines(w, l, notes, bytes.substr(n));
	};
	auto take = [&](const Entry &e, std::int64_t) {
		if (!e.toend)
			lines("#");
	};
	Mixing mixing{file, &read};
	Failure failed = scan({mixedread, &mixing}, length, again, entry, take, lines);
	if (ispercent(l.candidate))
		separator(w, l, notes);
	else
		endlines(w, l, notes);
	return failed;
}

// Sets x to fail with kind, saying why.
void fail(Fixed &x, Kind kind, std::string why)
{
	x.failed = kind;
	x.why = std::move(why);
}

// Sets x to fail as failed says.
void fail(Fixed &x, const Failure &failed)
{
	fail(x, failed.kind, failed.why);
}

// Writes the fixed text into a new scratch file of x's, made by scratch,
// from the file whose layout, head (the bytes before its first "#") and
// digest the first reading found: false once x says what failed, the
// file having changed meanwhile among it.
bool written(const reader &file, std::int64_t length, bool frompercent, const Layout &layout,
             const Head &head, const Digest &first, int (*scratch)(), Fixed &x)
{
	x.handle = scratch();
	if (x.handle < 0) {
		fail(x, scratchfailed, std::strerror(errno));
		return false;
	}
	Writer w;
	w.handle = x.handle;
	// CR LF is kept where the file uses it throughout.
	if (layout.lf > 0 && layout.crlf == layout.lf)
		w.eol = "\r\n";
	Layout again;
	Digest read;
	Failure failed = frompercent ? percents(file, length, layout, w, again, read, x.notes)
	                             : hashes(file, length, layout, head, w, again, read, x.notes);
	if (failed.kind != kinds || again != layout || sum(read) != sum(first)) {
		fail(x, failed.kind != kinds ? failed : Failure{changed, bytesmoved});
		return false;
	}
	flush(w);
	x.length = position(w);
	if (w.failed || !truncatescratch(x.handle, x.length)) {
		fail(x, scratchfailed, std::strerror(errno));
		return false;
	}
	return true;
}

// Checks the fixed text as the check would, for the seeds 0 to runs - 1,
// keeping its warnings in x.written, or in x what failed.
void judgewritten(Fixed &x, int runs)
{
	Counts c;
	c.digests = false;
	if (!count({readhandle, &x.handle}, x.length, c,
	           [&](const Counted &e) { judgeentry(x.written, c, e); }, runs)) {
		fail(x, c.failed.kind, "the scratch file: " + c.failed.why);
		return;
	}
	judgefile(x.written, c);
	// Only the warnings are told: the notes are of the fixed text's own
	// layout, not of the file's.
	for (std::size_t k = 0; k < kinds; ++k)
		if (messages[k].level != warning)
			drop(x.written, static_cast<Kind>(k));
}

// Writes the fixed text of x to standard output, inside the system where
// it can: false once it has said why it cannot.
bool copyout(const Fixed &x)
{
	int handle = x.handle;
	std::int64_t sent = flushout() ? sendscratch(handle, x.length) : 0;
	Failure failed = readchunks({readhandle, &handle}, sent, x.length,
	                            [](std::string_view bytes, std::int64_t) { out(bytes); });
	if (failed.kind != kinds)
		say("the scratch file", 0, failed.kind, failed.why);
	return failed.kind == kinds;
}

} // namespace

Fixed fix(const reader &file, std::int64_t length, bool frompercent, int runs, int (*scratch)())
{
	Fixed x;
	Layout layout;
	Head head;
	Entry entry;
	Digest first;
	Failure failed = length == 0 ? readsempty(file) : Failure();
	if (failed.kind == kinds) {
		bool inhead = true;
		auto take = [&](const Entry &e, std::int64_t index) {
			if (index == 0) {
				head.bytes = e.bytes;
				inhead = false;
			}
		};
		auto text = [&](std::string_view bytes) {
			if (inhead)
				mix(head.read, bytes);
		};
		Mixing mixing{file, &first};
		failed = scan({mixedread, &mixing}, length, layout, entry, take, text);
	}
	if (failed.kind != kinds) {
		fail(x, failed);
		return x;
	}
	if (!frompercent && layout.percents > 0 && layout.hashes <= 1) {
		add(x.notes, percentfile, 0, {}, Percentfile{layout.percents, true});
		return x;
	}
	if (!written(file, length, frompercent, layout, head, first, scratch, x))
		return x;
	if (x.length == 0)
		add(x.notes, noentry);
	else
		judgewritten(x, runs);
	return x;
}

void release(Fixed &x)
{
	if (x.handle >= 0)
		closefile(x.handle);
	x.handle = -1;
}

int fixfile(const char *path, bool frompercent)
{
	const char *paths[] = {path};
	if (intooutput(paths))
		return 2;
	if (!drawseed()) {
		say(path, 0, randomfailed, std::strerror(errno));
		return 2;
	}
	Input in;
	if (!openinput(path, in))
		return 2;
	Fixed x = fix({readhandle, &in.handle}, in.length, frompercent);
	bool same = x.failed != kinds || unchanged(path, in);
	closefile(in.handle);
	if (x.failed == scratchfailed)
		say(scratchfolder(), 0, x.failed, x.why);
	else if (x.failed != kinds)
		say(path, 0, x.failed, x.why);
	int worst = 2;
	if (x.failed == kinds && same) {
		report(path, x.notes, true);
		report("standard output", x.written, true);
		if (copyout(x))
			worst = std::max(status(x.notes), status(x.written));
	}
	release(x);
	return worst;
}
