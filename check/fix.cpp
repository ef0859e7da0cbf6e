// SPDX-License-Identifier: ISC
#include "fix.h"

#include <algorithm>
#include <string_view>

#include "count.h"
#include "digest.h"
#include "input.h"
#include "platform.h"
#include "report.h"
#include "scan.h"
#include "scratch.h"
#include "system.h"

namespace
{

// The bytes an entry may hold and still print as nothing but blank space.
constexpr std::string_view blanks = " \t\r\n";

// The bytes before the file's first "#", as the first reading found them.
struct Head {
	std::int64_t bytes = 0;
	Digest digest; // of their runs, as the scan hands them to text
};

// The fixed text as it is written, into out. Entries are opened by "#"
// only once they hold a byte, and closed by a line end; one of blanks
// alone is taken back whole.
struct Writer {
	Scratch out;
	std::string_view eol = "\n";
	bool inentry = false;   // an entry has been begun
	bool inked = false;     // and holds a byte that is no blank
	std::int64_t begun = 0; // where its "#" is
	char last = '\0';       // its last byte
};

// Writes through `w` the bytes `run` of the entry, which hold no zero
// byte.
void putrun(Writer &w, std::string_view run)
{
	if (run.empty())
		return;
	if (!w.inentry) {
		w.begun = position(w.out);
		emit(w.out, "#");
		w.inentry = true;
		w.inked = false;
	}
	emit(w.out, run);
	w.inked = w.inked || run.find_first_not_of(blanks) != std::string_view::npos;
	w.last = run.back();
}

// Writes through `w` the `bytes` of the entry, leaving out zero bytes,
// which can run for gigabytes in a sparse file.
void put(Writer &w, std::string_view bytes)
{
	for (;;) {
		std::size_t first = bytes.find_first_not_of('\0');
		if (first == std::string_view::npos)
			return;
		bytes.remove_prefix(first);
		std::size_t zero = std::min(bytes.find('\0'), bytes.size());
		putrun(w, bytes.substr(0, zero));
		bytes.remove_prefix(zero);
	}
}

// Ends the entry that `w` writes, with a line end where it has none: a
// CR it ends in becomes the CR of a CR LF. One of blanks alone is taken
// back.
void endentry(Writer &w)
{
	if (w.inentry && !w.inked)
		takeback(w.out, w.begun);
	else if (w.inentry && w.last == '\r' && w.eol == "\r\n")
		emit(w.out, "\n");
	else if (w.inentry && w.last != '\n')
		emit(w.out, w.eol);
	w.inentry = false;
}

// Writes through `w` the start of `file`, up to its first "#", whose
// `layout` and `head` the first reading found, at the end of the last
// entry, which it joins, and puts in `kept` whether it held a byte that
// stays. Returns what stopped it, if anything: changed where the start
// reads otherwise than it first did.
Failure joinhead(const reader &file, const Layout &layout, const Head &head, Writer &w, bool &kept)
{
	Digest again;
	// Read from the file's start, in the runs the scan read it in.
	Failure failed = readchunks(file, 0, head.bytes, [&](std::string_view bytes, std::int64_t at) {
		mix(again, bytes);
		if (at == 0 && layout.bom)
			bytes.remove_prefix(std::min(bytes.size(), bom.size()));
		kept = kept || bytes.find_first_not_of('\0') != std::string_view::npos;
		put(w, bytes);
	});
	if (!failed && sum(again) != sum(head.digest))
		return {Kind::changed, bytesmoved};
	return failed;
}

// Writes through `w` the entries of `file`, of `length` bytes, whose
// entries "#" separates, its `layout` and `head` as the first reading
// found them: the bytes before the first "#" end the last entry, read
// again once it is written. The reading's layout goes into `again`, its
// digest into `digest`, and what the author may not expect into `notes`.
// Returns what stopped the reading, if anything.
Failure writehashes(const reader &file, std::int64_t length, const Layout &layout,
                    const Head &head, Writer &w, Layout &again, Digest &digest, Findings &notes)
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
			add(notes, Kind::midline, e.line, e, Midline{true});
		if (e.toend) {
			// Said where both the last entry and the start hold bytes that
			// stay, and the two are no blanks alone.
			bool tail = w.inentry, kept = false;
			failed = joinhead(file, layout, head, w, kept);
			if (tail && kept && w.inked)
				add(notes, Kind::joined);
		}
		endentry(w);
	};
	Mixing mixing{file, &digest};
	Failure scanned = scan({mixedread, &mixing}, length, again, entry, take, text);
	return scanned ? scanned : failed;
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

// Ends the entry that the lines `l` are in, written through `w`, and
// notes in `notes` one that is left out.
void endlines(Writer &w, Lines &l, Findings &notes)
{
	if (l.hashline > 0) {
		takeback(w.out, l.entrystart);
		w.inentry = false;
		add(notes, Kind::hashinentry, l.hashline);
	} else {
		endentry(w);
	}
	l.hashline = 0;
	l.entrystart = position(w.out);
}

// Takes back from `w` the line of `l` just ended, a separator, and ends
// the entry before it.
void separator(Writer &w, Lines &l, Findings &notes)
{
	takeback(w.out, l.linestart);
	w.inentry = l.openatline;
	w.inked = l.inkedatline;
	w.last = '\n';
	endlines(w, l, notes);
}

// Writes through `w` the `bytes` of a file of "%" lines, as the scan
// reads them, the lines so far being `l`.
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
		l.linestart = position(w.out);
		l.openatline = w.inentry;
		l.inkedatline = w.inked;
		bytes.remove_prefix(end + 1);
	}
}

// Writes through `w` the entries of `file`, of `length` bytes, whose
// entries lines of a "%" and blanks separate, as writehashes does.
Failure writepercents(const reader &file, std::int64_t length, const Layout &layout, Writer &w,
                      Layout &again, Digest &digest, Findings &notes)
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
	Mixing mixing{file, &digest};
	Failure failed = scan({mixedread, &mixing}, length, again, entry, take, lines);
	if (ispercent(l.candidate))
		separator(w, l, notes);
	else
		endlines(w, l, notes);
	return failed;
}

// Reads `file`, of `length` bytes, a first time: into `layout` its
// layout, into `head` the bytes before its first "#" and into `first`
// the digest of all it read. Returns what stopped it, if anything.
Failure readfirst(const reader &file, std::int64_t length, Layout &layout, Head &head,
                  Digest &first)
{
	if (length == 0) {
		if (Failure failed = readsempty(file))
			return failed;
	}
	bool inhead = true;
	auto take = [&](const Entry &e, std::int64_t index) {
		if (index == 0) {
			head.bytes = e.bytes;
			inhead = false;
		}
	};
	auto text = [&](std::string_view bytes) {
		if (inhead)
			mix(head.digest, bytes);
	};
	Entry entry;
	Mixing mixing{file, &first};
	return scan({mixedread, &mixing}, length, layout, entry, take, text);
}

// Writes through `w` the fixed text of `file`, whose `layout` and `head`
// the first reading found, from "%" lines with `frompercent`, reading it
// once more, into `again`, `digest` and `notes` as writehashes does:
// what stopped the reading, if anything.
Failure writefixed(const reader &file, std::int64_t length, bool frompercent, const Layout &layout,
                   const Head &head, Writer &w, Layout &again, Digest &digest, Findings &notes)
{
	// CR LF is kept where the file uses it throughout.
	if (layout.lf > 0 && layout.crlf == layout.lf)
		w.eol = "\r\n";
	return frompercent ? writepercents(file, length, layout, w, again, digest, notes)
	                   : writehashes(file, length, layout, head, w, again, digest, notes);
}

// What the second reading, of layout `again` and digest `digest`, says of
// the first, of `layout` and `first`: changed where it read otherwise.
Failure against(const Layout &again, const Digest &digest, const Layout &layout,
                const Digest &first)
{
	if (again != layout || sum(digest) != sum(first))
		return {Kind::changed, bytesmoved};
	return {};
}

// Checks the fixed text of `x` as the check would, for the seeds 0 to
// `runs` - 1, keeping in x.written the warnings it finds: what stopped
// the reading of the scratch file, if anything.
Failure judgewritten(Fixed &x, int runs)
{
	Counts c;
	c.digests = false;
	if (Failure failed = count({readhandle, &x.scratch.fd}, x.length, c,
	                           [&](const Counted &e) { judgeentry(x.written, c, e); }, runs))
		return {failed.kind, "the scratch file: " + failed.why};
	judgefile(x.written, c);
	// Only the warnings are told: the notes are of the fixed text's own
	// layout, not of the file's.
	for (std::size_t k = 0; k < kindcount; ++k)
		if (messages[k].level != Level::warning)
			drop(x.written, static_cast<Kind>(k));
	return {};
}

// Writes the fixed text of `x` to standard output, inside the system
// where it can: what stopped the reading of the scratch file, if
// anything.
Failure copyout(const Fixed &x)
{
	int fd = x.scratch.fd;
	std::int64_t sent = !flushout() ? sendscratch(fd, x.length) : 0;
	Failure failed = readchunks({readhandle, &fd}, sent, x.length,
	                            [](std::string_view bytes, std::int64_t) { out(bytes); });
	failed.subject = "the scratch file";
	return failed;
}

} // namespace

Failure fix(const reader &file, std::int64_t length, bool frompercent, Fixed &x, int runs,
            int (*make)())
{
	Layout layout;
	Head head;
	Digest first;
	if (Failure failed = readfirst(file, length, layout, head, first))
		return failed;
	if (!frompercent && layout.percents > 0 && layout.hashes <= 1) {
		add(x.notes, Kind::percentfile, 0, {}, Percentfile{layout.percents, true});
		return {};
	}
	Writer w;
	Layout again;
	Digest digest;
	std::int64_t written = 0;
	Failure failed = openscratch(make, w.out);
	if (!failed)
		failed = writefixed(file, length, frompercent, layout, head, w, again, digest, x.notes);
	if (!failed)
		failed = against(again, digest, layout, first);
	if (!failed)
		failed = endscratch(w.out, written);
	if (failed)
		return failed;
	x.scratch = std::move(w.out.handle);
	x.length = written;
	if (x.length == 0) {
		add(x.notes, Kind::noentry);
		return {};
	}
	return judgewritten(x, runs);
}

int fixfile(const char *path, bool frompercent)
{
	const char *paths[] = {path};
	std::vector<Failure> refused = intooutput(paths);
	for (const Failure &f : refused)
		tell(path, f);
	if (!refused.empty())
		return 2;
	Input in;
	Failure failed = drawseed();
	if (!failed)
		failed = openinput(path, in);
	if (failed) {
		tell(path, failed);
		return 2;
	}
	return fixopened(path, in, {readhandle, &in.handle.fd}, frompercent);
}

int fixopened(const char *path, const Input &in, const reader &data, bool frompercent)
{
	Fixed x;
	Failure failed = afterreading(path, in, fix(data, in.length, frompercent, x));
	if (!failed) {
		report(path, x.notes, true);
		report("standard output", x.written, true);
		failed = copyout(x);
	}
	tell(path, failed);
	return failed ? 2 : std::max(status(x.notes), status(x.written));
}
