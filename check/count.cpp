// SPDX-License-Identifier: ISC
#include "count.h"

#include <algorithm>
#include <limits>

#include "entry.h"
#include "offset.h"

namespace
{

// Bytes of the file held in memory: size of them, from offset at on, at
// the start of room that only grows.
struct Held {
	std::int64_t at = 0;
	std::size_t size = 0;
	std::vector<char> room;
};

// The runs' windows, served from memory: the file's start, where windows
// go on, and the stretch the latest run starts in, read afresh once a
// run, taken in order of offset, starts past it.
struct Served {
	reader file;
	std::int64_t length;
	Held start, stretch;
};

// Reads as the file's own reader would, from what is held where it holds
// all that is asked for.
long readserved(void *from, std::int64_t offset, std::span<char> into)
{
	auto &s = *static_cast<Served *>(from);
	std::int64_t end = std::min(offset + static_cast<std::int64_t>(into.size()), s.length);
	for (const Held *h : {&s.start, &s.stretch}) {
		auto held = static_cast<std::int64_t>(h->size);
		if (offset >= h->at && offset < end && end <= h->at + held) {
			std::copy(h->room.begin() + static_cast<std::ptrdiff_t>(offset - h->at),
			          h->room.begin() + static_cast<std::ptrdiff_t>(end - h->at),
			          into.begin());
			return static_cast<long>(end - offset);
		}
	}
	return s.file.read(s.file.from, offset, into);
}

// Holds the file's bytes from at up to to, or up to its end, read into
// its room, grown where they need more.
Failure hold(const Served &s, std::int64_t at, std::int64_t to, Held &h)
{
	std::int64_t end = std::min(s.length, to);
	h.at = at;
	h.size = static_cast<std::size_t>(end - at);
	h.room.resize(std::max(h.room.size(), h.size));
	for (std::size_t got = 0; got < h.size;) {
		long n = s.file.read(s.file.from, at + static_cast<std::int64_t>(got),
		                     std::span(h.room).subspan(got, h.size - got));
		if (n < 0)
			return readfailure(at + static_cast<std::int64_t>(got));
		if (n == 0)
			return endsearly(at + static_cast<std::int64_t>(got), s.length);
		got += static_cast<std::size_t>(n);
	}
	return {};
}

// Where the stretch ends that serves the runs of byoffset from i on:
// after their windows, as long as each begins within a few windows of the
// one before (copying the bytes between costs less than a read of its
// own) and the stretch stays within a chunk, read at once. Runs far
// apart each read their window alone.
std::int64_t stretchend(const Counts &c, std::size_t i)
{
	auto size = static_cast<std::int64_t>(windowsize);
	std::int64_t first = c.byoffset[i].offset, end = first + size;
	for (++i; i < c.byoffset.size() && c.byoffset[i].offset <= end + 2 * size &&
	          c.byoffset[i].offset + size - first <= static_cast<std::int64_t>(chunksize);
	     ++i)
		end = c.byoffset[i].offset + size;
	return end;
}

// Runs the seeds 0 to runs - 1 as the picker runs them, in order of the
// offsets they draw, so that their windows come from one pass over the
// file; false when it cannot be read.
bool runseeds(const reader &file, Counts &c, int runs)
{
	c.byoffset.resize(static_cast<std::size_t>(runs));
	for (int s = 0; s < runs; ++s) {
		seed(static_cast<std::uint16_t>(s));
		c.byoffset[static_cast<std::size_t>(s)] = {drawoffset(c.length), -1, 0};
	}
	std::sort(c.byoffset.begin(), c.byoffset.end(),
	          [](const Seedrun &a, const Seedrun &b) { return a.offset < b.offset; });
	Served served{file, c.length, {}, {}};
	c.failed = hold(served, 0, static_cast<std::int64_t>(windowsize), served.start);
	window buffer;
	for (std::size_t i = 0; i < c.byoffset.size(); ++i) {
		Seedrun &r = c.byoffset[i];
		// A run from the offset of the one before prints what it printed:
		// in a file shorter than the seeds, most do.
		if (i > 0 && r.offset == c.byoffset[i - 1].offset) {
			r = c.byoffset[i - 1];
			c.nothing += r.printed == 0 ? 1 : 0;
			c.nohash += r.hashat < 0 ? 1 : 0;
			continue;
		}
		auto last = std::min(r.offset + static_cast<std::int64_t>(windowsize), c.length);
		if (c.failed.kind == none &&
		    last > served.stretch.at + static_cast<std::int64_t>(served.stretch.size))
			c.failed = hold(served, r.offset, stretchend(c, i), served.stretch);
		if (c.failed.kind != none)
			return false;
		if (fillwindow({readserved, &served}, r.offset, buffer) < 0) {
			c.failed = readfailure(r.offset);
			return false;
		}
		cut shown = cutentry(buffer);
		if (shown.hash >= 0)
			r.hashat = (r.offset + shown.hash) % c.length;
		r.printed = shown.outstring.size();
		c.nothing += shown.outstring.empty() ? 1 : 0;
		c.nohash += r.hashat < 0 ? 1 : 0;
	}
	return true;
}

// Orders the runs by the "#" they print after, counts the "#" they reach,
// and the runs that print nothing up to each offset of byoffset.
void indexruns(Counts &c)
{
	c.byhash = c.byoffset;
	std::sort(c.byhash.begin(), c.byhash.end(),
	          [](const Seedrun &a, const Seedrun &b) { return a.hashat < b.hashat; });
	for (std::size_t i = 0; i < c.byhash.size(); ++i)
		c.reached += c.byhash[i].hashat >= 0 &&
		             (i == 0 || c.byhash[i - 1].hashat != c.byhash[i].hashat);
	c.nothingupto.reserve(c.byoffset.size() + 1);
	c.nothingupto.push_back(0);
	for (const Seedrun &r : c.byoffset)
		c.nothingupto.push_back(c.nothingupto.back() + (r.printed == 0 ? 1 : 0));
}

// Counts the runs that print the entry: entries come in the order of
// their "#", as the runs in byhash do, so the count walks on from where
// the last entry left it.
inline void countruns(Counts &c, Counted &counted)
{
	counted.runs = 0;
	counted.partial = 0;
	// Most entries of a long file have no run: one comparison tells.
	if (counted.e.hashat < c.upcoming)
		return;
	std::size_t i = c.next, n = c.byhash.size();
	while (i < n && c.byhash[i].hashat < counted.e.hashat)
		++i;
	std::size_t first = i;
	for (; i < n && c.byhash[i].hashat == counted.e.hashat; ++i) {
		auto printed = static_cast<std::int64_t>(c.byhash[i].printed);
		// A run that finds the "#" but prints none of the bytes after it
		// prints nothing, not the entry.
		if (printed == 0 && counted.e.bytes > 0) {
			++c.hashonly;
			continue;
		}
		++counted.runs;
		counted.partial += printed < counted.e.bytes ? 1 : 0;
	}
	c.next = i;
	c.upcoming = i < n ? c.byhash[i].hashat : std::numeric_limits<std::int64_t>::max();
	c.seen += i > first ? 1 : 0;
}

// Adds the entry to the tallies of the summary.
inline void tally(Counts &c, const Counted &counted)
{
	std::int64_t bytes = counted.e.bytes;
	if (c.entries == 0 || bytes < c.shortest.e.bytes)
		c.shortest = counted;
	if (c.entries == 0 || bytes > c.longest.e.bytes)
		c.longest = counted;
	if (bytes > 0 && (c.most.e.bytes == 0 || counted.runs > c.most.runs))
		c.most = counted;
	if (bytes > 0 && (c.least.e.bytes == 0 || counted.runs < c.least.runs))
		c.least = counted;
	++c.entries;
	c.never += counted.runs == 0 ? 1 : 0;
	c.cutshort += counted.partial > 0 ? 1 : 0;
}

} // namespace

bool count(const reader &file, std::int64_t length, Counts &c,
           const std::function<void(const Counted &)> &each, int runs)
{
	c.length = length;
	c.runs = runs;
	if (length == 0) {
		// Every run reads at offset 0, finds no "#" and prints nothing.
		c.failed = readsempty(file);
		c.nothing = c.nohash = runs;
		return c.failed.kind == none;
	}
	if (!runseeds(file, c, runs))
		return false;
	indexruns(c);
	Entry tail;
	Counted counted; // each entry in turn
	auto take = [&](const Entry &e, std::int64_t index) {
		if (index == 0) {
			c.head = e;
		} else if (e.toend) {
			tail = e;
		} else {
			// e is counted.e, read in place.
			counted.index = index;
			countruns(c, counted);
			tally(c, counted);
			each(counted);
		}
	};
	Mixing mixing{file, &c.read};
	c.failed = scan(c.digests ? reader{mixedread, &mixing} : file, length, c.layout, counted.e, take,
	                notext);
	if (c.failed.kind != none)
		return false;
	if (c.layout.hashes > 0) {
		// The last entry goes on into the bytes before the first "#".
		c.wrap.e = wraparound(tail, c.head);
		c.wrap.index = c.layout.hashes;
		c.wrap.wrap = true;
		countruns(c, c.wrap);
		tally(c, c.wrap);
		each(c.wrap);
	}
	// Every "#" a run printed after must be one the pass met.
	if (c.seen != c.reached) {
		c.failed = {changed, ""};
		return false;
	}
	return true;
}

Failure readsempty(const reader &file)
{
	// As a run reads it: its window at offset 0.
	window buffer;
	long numread = fillwindow(file, 0, buffer);
	if (numread < 0)
		return readfailure(0);
	if (numread > 0)
		return {notafile, "its length is 0, yet it reads as bytes, which a run prints from "
		                    "and the check cannot count"};
	return {};
}

std::pair<int, int> landing(const Counts &c, const Entry &e)
{
	auto upto = [&](std::int64_t offset) {
		auto at = std::upper_bound(c.byoffset.begin(), c.byoffset.end(), offset,
		                           [](std::int64_t o, const Seedrun &r) { return o < r.offset; });
		return static_cast<std::size_t>(at - c.byoffset.begin());
	};
	std::int64_t first = e.hashat, end = e.hashat + e.bytes + 1;
	std::size_t a = upto(first), b = upto(std::min(end, c.length - 1));
	int runs = static_cast<int>(b - a), nothing = c.nothingupto[b] - c.nothingupto[a];
	if (end >= c.length) { // the wrap-around entry goes on at the start
		std::size_t w = upto(end - c.length);
		runs += static_cast<int>(w);
		nothing += c.nothingupto[w];
	}
	return {runs, nothing};
}
