// SPDX-License-Identifier: ISC
#include "findings.h"

#include <algorithm>

#include "entry.h"
#include "offset.h"

// Keeps in `f` a finding of `kind` among the first of its kind, as add
// makes it: out of the way of the path every entry takes.
[[gnu::noinline]] static void list(Findings &f, Kind kind, std::int64_t line, const Entry &entry,
                                   const Numbers &numbers)
{
	f.listed[ordinal(kind)].push_back({kind, line, entry, numbers});
}

void add(Findings &f, Kind kind, std::int64_t line, const Entry &entry, const Numbers &numbers)
{
	if (++f.total[ordinal(kind)] <= static_cast<std::int64_t>(maxlisted))
		list(f, kind, line, entry, numbers);
}

void drop(Findings &f, Kind kind)
{
	f.listed[ordinal(kind)].clear();
	f.total[ordinal(kind)] = 0;
}

// The entry `counted` as its neighbours see it.
static Near near(const Counted &counted)
{
	return {counted.e.hashat, counted.e.line, counted.e.bytes, counted.runs, counted.partial};
}

// Whether two neighbours, of `a` and `b` bytes, are too long to print
// whole: a run that starts on the first's first byte must find the "#"
// between them and the second's last byte in its window.
static bool toolong(std::int64_t a, std::int64_t b)
{
	return a + b + 1 > static_cast<std::int64_t>(windowsize);
}

// Only an entry of at least this many bytes can be the longer of two
// neighbours too long for the window together.
constexpr std::int64_t halfwindow = windowsize / 2;

// Names in `f` the entry `counted`, between `before` and `after`, when
// with a neighbour it is too long for the window and the longer of the
// two, with what it does to the runs of `c`: those it cuts, those that
// print nothing, and the entry after it, which comes up more often.
static void judge(Findings &f, const Counts &c, const Near &before, const Counted &counted,
                  const Near &after)
{
	std::int64_t bytes = counted.e.bytes;
	if (!(toolong(before.bytes, bytes) && bytes > before.bytes) &&
	    !(toolong(bytes, after.bytes) && bytes >= after.bytes))
		return;
	auto [runs, nothing] = landing(c, counted.e);
	Longentry n{bytes, counted.runs, counted.partial, nothing};
	// In a file of one "#" the entry after it is itself.
	if (runs > 0 && after.runs > 0 && after.hashat != counted.e.hashat) {
		n.afterline = after.line;
		n.afterruns = after.runs;
		n.afterpartial = after.partial;
	}
	add(f, Kind::longentry, counted.e.line, counted.e, n);
}

// The long-entry rule's bookkeeping in `w` of the entry `counted`, one
// that is not on the busiest path, judged into `f`.
[[gnu::noinline]] static void ring(Findings &f, Waiting &w, const Counts &c,
                                   const Counted &counted)
{
	Near here = near(counted);
	if (!counted.wrap) {
		if (counted.index == 1)
			w.first = counted;
		if (counted.index == 2)
			w.second = counted;
		if (counted.index > 2 && w.previous.bytes >= halfwindow)
			judge(f, c, w.before, w.longest, here);
		if (counted.e.bytes >= halfwindow)
			w.longest = counted;
		w.before = w.previous;
		w.previous = here;
		return;
	}
	std::int64_t hashes = c.layout.hashes;
	if (hashes == 1) {
		judge(f, c, here, counted, here);
		return;
	}
	if (hashes > 2 && w.previous.bytes >= halfwindow)
		judge(f, c, w.before, w.longest, here);
	judge(f, c, w.previous, counted, near(w.first));
	judge(f, c, here, w.first, hashes > 2 ? near(w.second) : here);
}

// Whether the entry `e` holds bytes, all of them blanks: a run that
// prints it shows a bare blank line.
static bool blank(const Entry &e)
{
	return e.bytes > 0 && e.zero < 0 && !e.inked;
}

void judgeentry(Findings &f, const Counts &c, const Counted &counted)
{
	const Entry &e = counted.e;
	auto printing = static_cast<std::size_t>(counted.runs);
	if (printing >= f.byseeds.size())
		f.byseeds.resize(printing + 1);
	++f.byseeds[printing];
	// A file that begins and ends with "#" has an empty wrap-around entry,
	// which both-ends is about; a lone "#" is no such file.
	bool bothended = counted.wrap && c.layout.hashes > 1 && c.head.bytes == 0 && e.bytes == 0;
	// "#" inside lines count only where the whole file shows them slips.
	if (e.midline)
		add(f, Kind::midline, e.line, e, Midline{});
	if (e.bytes == 0 && !bothended)
		add(f, Kind::emptyentry, e.line, e);
	else if (blank(e))
		add(f, Kind::blankentry, e.line, e);
	else if (e.bytes > 0 && e.last != '\n' && e.zero < 0)
		add(f, Kind::noend, e.line, e);
	if (e.zero >= 0) {
		// The run that starts on its "#" prints the most of it: up to the
		// zero, or to its window's end.
		std::int64_t upto = (e.zero - e.hashat - 1 + c.length) % c.length;
		add(f, Kind::zerobyte, e.zeroline, e,
		    Zerobyte{std::min(upto, static_cast<std::int64_t>(windowsize) - 1), e.bytes});
	}
	if (counted.runs == 0 && !bothended)
		add(f, Kind::neverprinted, e.line, e);
	Waiting &w = f.waiting;
	// Most entries, between two short ones, need no more than their size
	// and runs kept.
	if (counted.index > 2 && !counted.wrap && w.previous.bytes < halfwindow && e.bytes < halfwindow) {
		w.before = w.previous;
		w.previous = near(counted);
		return;
	}
	ring(f, w, c, counted);
}

void judgefile(Findings &f, const Counts &c)
{
	const Layout &l = c.layout;
	if (c.length == 0) {
		add(f, Kind::emptyfile);
		return;
	}
	if (l.hashes == 0)
		add(f, Kind::nohash);
	if (l.percents > 0 && l.hashes <= 1)
		add(f, Kind::percentfile, 0, {}, Percentfile{l.percents});
	if (l.bom)
		add(f, Kind::byteorder, 1);
	if (l.crlf * 2 > l.lf)
		add(f, Kind::crlf, 0, {}, Crlf{l.crlf, l.lf});
	if (c.length - 1 > reach)
		add(f, Kind::pastreach, 0, {}, Pastreach{reach});
	if (l.hashes == 1) {
		const Counted &w = c.wrap;
		// Each run is counted once: an empty entry printed whole prints
		// nothing.
		int whole = w.e.bytes > 0 ? w.runs - w.partial : 0;
		add(f, Kind::onehash, w.e.line, {}, Onehash{whole, c.runs - whole - c.nothing, c.nothing});
	} else if (l.hashes > 1) {
		bool begins = c.head.bytes == 0, ends = c.wrap.e.bytes == c.head.bytes;
		if (begins && ends) {
			// All the runs that land in the last entry print nothing: those
			// too far from its end as well as those that print the empty
			// entry after it.
			Entry last;
			last.hashat = f.waiting.previous.hashat;
			last.bytes = f.waiting.previous.bytes;
			add(f, Kind::bothends, 0, {}, Bothends{landing(c, last).first});
		} else if (!begins && !ends) {
			add(f, Kind::neitherend);
		}
	}
	if (!slips(l))
		drop(f, Kind::midline);
}

int status(const Findings &f)
{
	int worst = 0;
	for (std::size_t k = 0; k < kindcount; ++k)
		if (f.total[k] > 0)
			worst = std::max(worst, messages[k].level == Level::error     ? 2
			                        : messages[k].level == Level::warning ? 1
			                                                       : 0);
	return worst;
}
