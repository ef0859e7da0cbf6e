// SPDX-License-Identifier: ISC
#include "fix.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "check.h"
#include "count.h"
#include "platform.h"
#include "report.h"
#include "scan.h"
#include "system.h"

namespace
{

// The fixed text as it is written: held here a chunk at a time, the rest
// in the scratch file. Entries are opened by "#" only once they hold a
// byte, so that empty ones are left out, and closed by a line end.
struct Writer {
	int fd = -1;
	std::string held;
	std::int64_t flushed = 0; // the bytes in the scratch file before held
	bool failed = false;
	std::string_view eol = "\n";
	bool open = false; // an entry has been begun
	char last = '\0';  // its last byte
};

// Where the next byte written goes.
std::int64_t position(const Writer &w)
{
	return w.flushed + static_cast<std::int64_t>(w.held.size());
}

// Writes what is held to the scratch file.
void flush(Writer &w)
{
	w.failed = w.failed || !writeall(w.fd, w.held);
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
void rewind(Writer &w, std::int64_t at)
{
	if (at >= w.flushed) {
		w.held.resize(static_cast<std::size_t>(at - w.flushed));
		return;
	}
	w.held.clear();
	w.failed = w.failed || lseek(w.fd, at, SEEK_SET) != at;
	w.flushed = at;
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
		if (!w.open)
			emit(w, "#");
		w.open = true;
		emit(w, bytes.substr(0, zero));
		w.last = bytes[zero - 1];
		bytes.remove_prefix(zero);
	}
}

// Ends the entry, with a line end where it has none: a CR it ends in
// becomes the CR of a CR LF.
void close(Writer &w)
{
	if (w.open && w.last == '\r' && w.eol == "\r\n")
		emit(w, "\n");
	else if (w.open && w.last != '\n')
		emit(w, w.eol);
	w.open = false;
}

// Entries separated by "#": the bytes before the first "#" end the last
// entry, read again once it is written, in chunks.
Failure hashes(const reader &file, std::int64_t length, const Layout &layout, std::int64_t head,
               Writer &w, Layout &again, Findings &notes)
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
		put(w, bytes);
	};
	auto take = [&](const Entry &e, std::int64_t index) {
		if (index == 0) {
			inhead = false;
			if (layout.hashes == 0)
				close(w);
			return;
		}
		if (e.midline && slips(layout))
			add(notes, finding(midline, e.line, "", {1}));
		if (e.toend) {
			// Said where both the last entry and the start hold bytes that stay.
			bool tail = w.open, kept = false;
			std::int64_t from = layout.bom ? static_cast<std::int64_t>(bom.size()) : 0;
			failed = readchunks(file, from, head, [&](std::string_view bytes, std::int64_t) {
				kept = kept || bytes.find_first_not_of('\0') != std::string_view::npos;
				put(w, bytes);
			});
			if (tail && kept)
				add(notes, finding(joined));
		}
		close(w);
	};
	Failure scanned = scan(file, length, again, entry, take, text);
	return scanned.kind != kinds ? scanned : failed;
}

// Entries separated by lines of a "%" and blanks. Each line goes out as it
// comes, and is taken back when it ends as a separator; an entry that
// holds a "#", which would split it, is taken back whole.
Failure percents(const reader &file, std::int64_t length, const Layout &layout, Writer &w,
                 Layout &again, Findings &notes)
{
	std::int64_t lineno = 1, hashline = 0;
	std::int64_t linestart = 0, entrystart = 0; // where each was begun
	bool openatline = false;                    // the entry was begun when the line was
	Percentline candidate;                      // this line
	std::size_t skip = layout.bom ? bom.size() : 0;
	Entry entry;
	auto endentry = [&] {
		if (hashline > 0) {
			rewind(w, entrystart);
			w.open = false;
			add(notes, finding(hashinentry, hashline));
		} else {
			close(w);
		}
		hashline = 0;
		entrystart = position(w);
	};
	auto separator = [&] {
		rewind(w, linestart);
		w.open = openatline;
		w.last = '\n';
		endentry();
	};
	auto feed = [&](std::string_view bytes) {
		if (skip > 0) {
			std::size_t n = std::min(skip, bytes.size());
			bytes.remove_prefix(n);
			skip -= n;
		}
		while (!bytes.empty()) {
			// Up to the next line end, or all of it.
			std::size_t end = bytes.find('\n');
			std::string_view part = bytes.substr(0, end == std::string_view::npos ? bytes.size() : end);
			extend(candidate, part);
			std::size_t hash = part.find('#');
			if (hash != std::string_view::npos && hashline == 0)
				hashline = lineno;
			put(w, part);
			if (end == std::string_view::npos)
				return;
			if (ispercent(candidate)) {
				separator();
			} else {
				put(w, "\n");
			}
			++lineno;
			candidate = {};
			linestart = position(w);
			openatline = w.open;
			bytes.remove_prefix(end + 1);
		}
	};
	auto take = [&](const Entry &e, std::int64_t) {
		if (!e.toend)
			feed("#");
	};
	Failure failed = scan(file, length, again, entry, take, feed);
	if (ispercent(candidate))
		separator();
	else
		endentry();
	return failed;
}

} // namespace

Fixed fix(const reader &file, std::int64_t length, bool frompercent)
{
	Fixed x;
	Layout layout;
	std::int64_t head = 0;
	Entry entry;
	Failure failed = length == 0 ? readsempty(file) : Failure();
	if (failed.kind != kinds) {
		x.failed = failed.kind;
		x.why = failed.why;
		return x;
	}
	failed = scan(file, length, layout, entry, [&](const Entry &e, std::int64_t index) {
		if (index == 0)
			head = e.bytes;
	}, notext);
	if (failed.kind != kinds) {
		x.failed = failed.kind;
		x.why = failed.why;
		return x;
	}
	if (!frompercent && layout.percents > 0 && layout.hashes <= 1) {
		add(x.notes, finding(percentfile, 0, "", {layout.percents, 1}));
		return x;
	}
	x.scratch = scratchfile();
	if (x.scratch == nullptr) {
		x.failed = outputfailed;
		x.why = std::string("a scratch file: ") + std::strerror(errno);
		return x;
	}
	x.handle = fileno(x.scratch);
	Writer w;
	w.fd = x.handle;
	// CR LF is kept where the file uses it throughout.
	if (layout.lf > 0 && layout.crlf == layout.lf)
		w.eol = "\r\n";
	Layout again;
	failed = frompercent ? percents(file, length, layout, w, again, x.notes)
	                     : hashes(file, length, layout, head, w, again, x.notes);
	if (failed.kind != kinds || again != layout) {
		x.failed = failed.kind != kinds ? failed.kind : changed;
		x.why = failed.why;
		return x;
	}
	flush(w);
	x.length = position(w);
	if (w.failed || ftruncate(x.handle, x.length) != 0) {
		x.failed = outputfailed;
		x.why = std::string("a scratch file: ") + std::strerror(errno);
		return x;
	}
	if (x.length == 0) {
		add(x.notes, finding(noentry));
		return x;
	}
	// The check of what was written, of which only the warnings are told.
	Counts c;
	Findings found;
	if (!count({readhandle, &x.handle}, x.length, c, [&](const Counted &e) { judgeentry(found, c, e); })) {
		x.failed = c.failed.kind;
		x.why = "the scratch file: " + c.failed.why;
		return x;
	}
	judgefile(found, c);
	for (std::size_t k = 0; k < kinds; ++k)
		if (messages[k].level == warning) {
			x.written.listed[k] = found.listed[k];
			x.written.total[k] = found.total[k];
		}
	return x;
}

void release(Fixed &x)
{
	if (x.scratch != nullptr)
		std::fclose(x.scratch);
	x.scratch = nullptr;
	x.handle = -1;
}

int fixfile(const char *path, bool frompercent)
{
	if (isoutput(path)) {
		say(path, 0, inputisoutput, "");
		return 2;
	}
	std::int64_t length;
	int handle = openinput(path, length);
	if (handle < 0)
		return 2;
	Fixed x = fix({readhandle, &handle}, length, frompercent);
	// A file of another length now has changed since it was first read.
	if (x.failed == kinds && filesize(handle) != length) {
		x.failed = changed;
		x.why = "";
	}
	closefile(handle);
	if (x.failed != kinds) {
		say(path, 0, x.failed, x.why);
		release(x);
		return 2;
	}
	report(path, x.notes, true);
	report("standard output", x.written, true);
	std::vector<char> chunk(chunksize);
	for (std::int64_t at = 0; at < x.length;) {
		long got = readat(x.handle, at, chunk);
		if (got <= 0) {
			say("the scratch file", 0, cannotread, std::strerror(errno));
			release(x);
			return 2;
		}
		out({chunk.data(), static_cast<std::size_t>(got)});
		at += got;
	}
	release(x);
	return std::max(status(x.notes), status(x.written));
}
