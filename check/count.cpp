// SPDX-License-Identifier: ISC
#include "count.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "entry.h"
#include "offset.h"
#include "platform.h"

// Runs every seed as the picker runs it; false when a window cannot be read.
static bool runseeds(int handle, Counts &c)
{
	window buffer;
	c.byhash.reserve(seeds);
	for (int s = 0; s < seeds; ++s) {
		seed(static_cast<std::uint16_t>(s));
		std::int64_t offset = drawoffset(c.length);
		if (fillwindow(handle, offset, buffer) < 0) {
			c.failed = cannotread;
			c.why = "at byte " + std::to_string(offset) + ": " + std::strerror(errno);
			return false;
		}
		cut entry = cutentry(buffer);
		Run r{offset, -1, entry.outstring.size()};
		if (entry.hash >= 0)
			r.hash = (offset + entry.hash) % c.length;
		c.nothing += entry.outstring.empty() ? 1 : 0;
		c.nohash += r.hash < 0 ? 1 : 0;
		c.byhash.push_back(r);
	}
	c.byoffset = c.byhash;
	std::sort(c.byhash.begin(), c.byhash.end(),
	          [](const Run &a, const Run &b) { return a.hash < b.hash; });
	for (std::size_t i = 0; i < c.byhash.size(); ++i)
		c.reached += c.byhash[i].hash >= 0 &&
		             (i == 0 || c.byhash[i - 1].hash != c.byhash[i].hash);
	std::sort(c.byoffset.begin(), c.byoffset.end(),
	          [](const Run &a, const Run &b) { return a.offset < b.offset; });
	c.nothingupto.reserve(c.byoffset.size() + 1);
	c.nothingupto.push_back(0);
	for (const Run &r : c.byoffset)
		c.nothingupto.push_back(c.nothingupto.back() + (r.printed == 0 ? 1 : 0));
	return true;
}

// Counts the runs that print x: entries come in the order of their "#",
// as the runs in byhash do, so the count walks on from where the last
// entry left it.
static inline void countruns(Counts &c, Counted &x)
{
	x.seeds = 0;
	x.cut = 0;
	// Most entries of a long file have no run: one comparison tells.
	if (x.e.hash < c.upcoming)
		return;
	std::size_t i = c.next, n = c.byhash.size();
	while (i < n && c.byhash[i].hash < x.e.hash)
		++i;
	for (; i < n && c.byhash[i].hash == x.e.hash; ++i) {
		++x.seeds;
		x.cut += static_cast<std::int64_t>(c.byhash[i].printed) < x.e.bytes ? 1 : 0;
	}
	c.next = i;
	c.upcoming = i < n ? c.byhash[i].hash : std::numeric_limits<std::int64_t>::max();
	c.seen += x.seeds > 0 ? 1 : 0;
}

// Adds the entry to the tallies of the summary.
static inline void tally(Counts &c, const Counted &x)
{
	std::int64_t bytes = x.e.bytes;
	if (c.entries == 0 || bytes < c.shortest.e.bytes)
		c.shortest = x;
	if (c.entries == 0 || bytes > c.longest.e.bytes)
		c.longest = x;
	if (bytes > 0 && (c.most.e.bytes == 0 || x.seeds > c.most.seeds))
		c.most = x;
	if (bytes > 0 && (c.least.e.bytes == 0 || x.seeds < c.least.seeds))
		c.least = x;
	++c.entries;
	c.never += x.seeds == 0 ? 1 : 0;
	c.cutshort += x.cut > 0 ? 1 : 0;
}

bool count(int handle, std::int64_t length, Counts &c,
           const std::function<void(const Counted &)> &each)
{
	c.length = length;
	// A stated length of 0 is an empty file, whatever reading it would give.
	if (length == 0)
		return true;
	if (!runseeds(handle, c))
		return false;
	Entry tail;
	Counted x; // each entry in turn
	auto take = [&](const Entry &e, std::int64_t index) {
		if (index == 0) {
			c.head = e;
		} else if (e.toend) {
			tail = e;
		} else {
			// e is x.e, read in place.
			x.index = index;
			countruns(c, x);
			tally(c, x);
			each(x);
		}
	};
	std::string why = scan(handle, length, c.layout, x.e, take, notext);
	if (!why.empty()) {
		c.failed = readfailed(why) ? cannotread : changed;
		c.why = why;
		return false;
	}
	if (c.layout.hashes > 0) {
		// The last entry goes on into the bytes before the first "#".
		Entry &w = tail;
		w.bytes += c.head.bytes;
		w.inked = w.inked || c.head.inked;
		addopening(w, opening(c.head));
		if (w.zero < 0 && c.head.zero >= 0) {
			w.zero = c.head.zero;
			w.zeroline = c.head.zeroline;
		}
		if (c.head.bytes > 0)
			w.last = c.head.last;
		c.wrap.e = w;
		c.wrap.index = c.layout.hashes;
		c.wrap.wrap = true;
		countruns(c, c.wrap);
		tally(c, c.wrap);
		each(c.wrap);
	}
	// Every "#" a run printed after must be one the pass met, in a file of
	// the length it had at the start.
	if (c.seen != c.reached || filesize(handle) != length) {
		c.failed = changed;
		c.why = "";
		return false;
	}
	return true;
}

std::pair<int, int> landing(const Counts &c, const Entry &e)
{
	auto upto = [&](std::int64_t offset) {
		auto at = std::upper_bound(c.byoffset.begin(), c.byoffset.end(), offset,
		                           [](std::int64_t o, const Run &r) { return o < r.offset; });
		return static_cast<std::size_t>(at - c.byoffset.begin());
	};
	std::int64_t from = e.hash, to = e.hash + e.bytes + 1;
	std::size_t a = upto(from), b = upto(std::min(to, c.length - 1));
	int runs = static_cast<int>(b - a), nothing = c.nothingupto[b] - c.nothingupto[a];
	if (to >= c.length) { // the wrap-around entry goes on at the start
		std::size_t w = upto(to - c.length);
		runs += static_cast<int>(w);
		nothing += c.nothingupto[w];
	}
	return {runs, nothing};
}
