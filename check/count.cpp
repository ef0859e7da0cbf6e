// SPDX-License-Identifier: ISC
#include "count.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "entry.h"
#include "offset.h"

namespace
{

// The bytes the scan stays behind the reading, and that the pass keeps of
// each chunk for the next: a window's, less its first byte, so that every
// window that starts before the scan is whole in memory by then.
constexpr std::size_t kept = windowsize - 1;

// The file as the pass holds it: size bytes in room up to offset upto (those
// kept of the chunk before, then the chunk read after them), and its last
// bytes, from lastat on, read first, for the windows that go past its end.
struct Pass {
	std::int64_t length = 0;
	std::vector<char> room;
	std::size_t size = 0;
	std::int64_t upto = 0;
	std::int64_t lastat = 0;
	std::array<char, kept> lastbytes{};
	std::size_t wrapfrom = 0; // in byoffset, the first run whose window goes past the end
	std::size_t next = 0;     // the next run before wrapfrom to serve
	bool wrapped = false;     // the runs from wrapfrom on are served
};

// Reads into `into` what the file holds at `offset`, as its own reader
// would, from the Pass that `from` points at: all a window served asks
// for.
long readserved(void *from, std::int64_t offset, std::span<char> into)
{
	auto &p = *static_cast<Pass *>(from);
	std::int64_t end = std::min(offset + static_cast<std::int64_t>(into.size()), p.length);
	std::int64_t roomat = p.upto - static_cast<std::int64_t>(p.size);
	const char *bytes = offset >= roomat && end <= p.upto ? p.room.data() + (offset - roomat)
	                                                      : p.lastbytes.data() + (offset - p.lastat);
	std::copy(bytes, bytes + (end - offset), into.begin());
	return static_cast<long>(end - offset);
}

// Whether the "#" of run `a` comes after that of `b`: the runs ahead are
// a heap of the soonest "#".
bool later(const Seedrun &a, const Seedrun &b)
{
	return a.hashat > b.hashat;
}

// Runs c.byoffset[i] as the picker runs it, its window served from what
// the pass `p` holds, and counts into `c` what it prints.
void serve(Pass &p, Counts &c, std::size_t i)
{
	Seedrun &r = c.byoffset[i];
	// A run from the offset of the one before prints what it printed: in a
	// file shorter than the seeds, most do.
	if (i > 0 && r.offset == c.byoffset[i - 1].offset) {
		r = c.byoffset[i - 1];
	} else {
		window buffer;
		fillwindow({readserved, &p}, r.offset, buffer);
		cut shown = cutentry(buffer);
		r.hashat = shown.hash >= 0 ? (r.offset + shown.hash) % c.length : -1;
		r.printed = shown.outstring.size();
	}
	c.nothing += r.printed == 0 ? 1 : 0;
	c.nohash += r.hashat < 0 ? 1 : 0;
	if (r.hashat >= 0) {
		c.ahead.push_back(r);
		std::push_heap(c.ahead.begin(), c.ahead.end(), later);
	}
}

// Serves the runs of `c` whose windows the pass `p` now holds whole:
// those that go past the file's end once p.room holds its first bytes,
// and those that end in p.room.
void servewindows(Pass &p, Counts &c)
{
	if (!p.wrapped && p.upto >= std::min(static_cast<std::int64_t>(kept), p.length)) {
		for (std::size_t i = p.wrapfrom; i < c.byoffset.size(); ++i)
			serve(p, c, i);
		p.wrapped = true;
	}
	for (; p.next < p.wrapfrom &&
	       c.byoffset[p.next].offset + static_cast<std::int64_t>(windowsize) <= p.upto;
	     ++p.next)
		serve(p, c, p.next);
}

// Reads the last bytes of `file`, from p.lastat on, into p.lastbytes:
// what stopped the reading, if anything.
Failure readlastbytes(const reader &file, Pass &p)
{
	for (std::size_t got = 0, n = 0; p.lastat + static_cast<std::int64_t>(got) < p.length; got += n) {
		Failure failed = readchunk(file, p.lastat + static_cast<std::int64_t>(got), p.length,
		                           std::span(p.lastbytes).subspan(got), n);
		// Read first, they tell only that the file ends before them.
		if (failed.kind == Kind::changed && got == 0 && p.lastat > 0)
			return {Kind::changed, "it ends at byte " + std::to_string(p.lastat) + " or before, of the " +
			                         std::to_string(p.length) + " it had"};
		if (failed)
			return failed;
	}
	return {};
}

// Draws the offsets of the seeds 0 to `runs` - 1 into c.byoffset, in
// order of offset.
void drawruns(Counts &c, int runs)
{
	c.byoffset.resize(static_cast<std::size_t>(runs));
	for (int s = 0; s < runs; ++s) {
		seed(static_cast<std::uint16_t>(s));
		c.byoffset[static_cast<std::size_t>(s)] = {drawoffset(c.length), -1, 0};
	}
	std::sort(c.byoffset.begin(), c.byoffset.end(),
	          [](const Seedrun &a, const Seedrun &b) { return a.offset < b.offset; });
	c.ahead.reserve(c.byoffset.size());
}

// Scans `bytes`, the piece of the file at offset `at`, as scanchunk does,
// for the count: its loop, the check's busiest, is compiled whole for
// AVX2, where the processor has it.
template <typename Blocks, typename Take>
void countpiece(Blocks, std::string_view bytes, std::int64_t at, Scanstate &s, Layout &layout,
                Entry &entry, const Take &take)
{
	scanchunk<Blocks>(bytes, at, s, layout, entry, take, notext);
}

#if defined(__x86_64__)
// Begun on a cache line of its own: where the linker places it otherwise
// moves the loop's time by a few percent from one build to the next.
template <typename Take>
[[gnu::target("avx2,popcnt,bmi"), gnu::flatten, gnu::aligned(64)]] void
countpiece(Avx2, std::string_view bytes, std::int64_t at, Scanstate &s, Layout &layout, Entry &entry,
           const Take &take)
{
	scanchunk<Avx2>(bytes, at, s, layout, entry, take, notext);
}
#endif

// The count's one pass over `file`, into `c`, by the blocks of Blocks:
// it reads the file's last bytes, then the rest in chunks of at most
// `chunk` bytes, each after the bytes kept of the one before, serves
// every window as soon as its bytes are all held, and scans the chunks a
// window behind the reading into `entry`, each entry to `take` once every
// run that prints after its "#" is served. Returns what stopped it, if
// anything.
template <typename Blocks, typename Take>
Failure countpass(const reader &file, std::size_t chunk, Counts &c, Entry &entry, const Take &take)
{
	Pass p;
	p.length = c.length;
	p.lastat = std::max<std::int64_t>(0, c.length - static_cast<std::int64_t>(kept));
	if (Failure failed = readlastbytes(file, p))
		return failed;
	p.room.resize(static_cast<std::size_t>(
	        std::min(c.length, static_cast<std::int64_t>(kept + chunk))));
	p.wrapfrom = static_cast<std::size_t>(
	        std::partition_point(c.byoffset.begin(), c.byoffset.end(),
	                             [&](const Seedrun &r) {
		                             return r.offset + static_cast<std::int64_t>(windowsize) <=
		                                    c.length;
	                             }) -
	        c.byoffset.begin());
	entry = Entry();
	Scanstate s;
	std::int64_t scanned = 0;
	while (p.upto < p.length) {
		std::span<char> into = std::span(p.room).subspan(p.size);
		// Read up to the last bytes, then taken from those, read first.
		bool reading = p.upto < p.lastat;
		auto got = static_cast<std::size_t>(std::min<std::int64_t>(
		        {(reading ? p.lastat : p.length) - p.upto, static_cast<std::int64_t>(chunk),
		         static_cast<std::int64_t>(into.size())}));
		if (!reading)
			std::copy_n(p.lastbytes.begin() + (p.upto - p.lastat), got, into.begin());
		else if (Failure failed = readchunk(file, p.upto, p.length, into.first(got), got))
			return failed;
		if (c.digests)
			mix(c.digest, std::string_view(into.data(), got));
		p.size += got;
		p.upto += static_cast<std::int64_t>(got);
		servewindows(p, c);
		std::int64_t roomat = p.upto - static_cast<std::int64_t>(p.size);
		std::int64_t scanto = p.upto == p.length ? p.length : p.upto - static_cast<std::int64_t>(kept);
		// A byte order mark is taken from all the room holds of the file's
		// start, the first piece scanned being as short as a byte.
		if (scanned == 0 && scanto > 0)
			scanned = static_cast<std::int64_t>(
			        takebom(std::string_view(p.room.data(), p.size), c.layout, entry));
		if (scanto > scanned) {
			countpiece(Blocks{},
			           std::string_view(p.room.data() + (scanned - roomat),
			                            static_cast<std::size_t>(scanto - scanned)),
			           scanned, s, c.layout, entry, take);
			scanned = scanto;
		}
		if (p.size > kept) {
			std::copy(p.room.begin() + static_cast<std::ptrdiff_t>(p.size - kept),
			          p.room.begin() + static_cast<std::ptrdiff_t>(p.size), p.room.begin());
			p.size = kept;
		}
	}
	endscan(s, c.layout, entry, take);
	return {};
}

// Counts into `counted` the runs of `c` that print its entry: every run
// whose "#" is the entry's has been served, and the runs ahead hold no
// "#" before it.
inline void countruns(Counts &c, Counted &counted)
{
	counted.runs = 0;
	counted.partial = 0;
	// Most entries of a long file have no run: one comparison tells.
	while (!c.ahead.empty() && c.ahead.front().hashat == counted.e.hashat) {
		auto printed = static_cast<std::int64_t>(c.ahead.front().printed);
		std::pop_heap(c.ahead.begin(), c.ahead.end(), later);
		c.ahead.pop_back();
		// A run that finds the "#" but prints none of the bytes after it
		// prints nothing, not the entry.
		if (printed == 0 && counted.e.bytes > 0) {
			++c.hashonly;
			continue;
		}
		++counted.runs;
		counted.partial += printed < counted.e.bytes ? 1 : 0;
	}
}

// Adds the entry `counted` to the tallies of the summary in `c`.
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

Failure count(const reader &file, std::int64_t length, Counts &c,
              const std::function<void(const Counted &)> &each, int runs, std::size_t chunk)
{
	c.length = length;
	c.runs = runs;
	if (length == 0) {
		// Every run reads at offset 0, finds no "#" and prints nothing.
		c.nothing = c.nohash = runs;
		return readsempty(file);
	}
	drawruns(c, runs);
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
	Failure failed = withblocks([&](auto blocks) {
		return countpass<decltype(blocks)>(file, chunk, c, counted.e, take);
	});
	if (failed)
		return failed;
	if (c.layout.hashes > 0) {
		// The last entry goes on into the bytes before the first "#".
		c.wrap.e = wraparound(tail, c.head);
		c.wrap.index = c.layout.hashes;
		c.wrap.wrap = true;
		countruns(c, c.wrap);
		tally(c, c.wrap);
		each(c.wrap);
	}
	return {};
}

Failure readsempty(const reader &file)
{
	// As a run reads it: its window at offset 0.
	window buffer;
	long numread = fillwindow(file, 0, buffer);
	if (numread < 0)
		return readfailure(0);
	if (numread > 0)
		return {Kind::notafile, "its length is 0, yet it reads as bytes, which a run prints from "
		                    "and the check cannot count"};
	return {};
}

std::pair<int, int> landing(const Counts &c, const Entry &e)
{
	int runs = 0, nothing = 0;
	// The runs that start past offset first, up to last.
	auto add = [&](std::int64_t first, std::int64_t last) {
		auto after = [](std::int64_t o, const Seedrun &r) { return o < r.offset; };
		auto firstrun = std::upper_bound(c.byoffset.begin(), c.byoffset.end(), first, after);
		auto pastrun = std::upper_bound(firstrun, c.byoffset.end(), last, after);
		runs += static_cast<int>(pastrun - firstrun);
		nothing += static_cast<int>(
		        std::count_if(firstrun, pastrun, [](const Seedrun &r) { return r.printed == 0; }));
	};
	std::int64_t end = e.hashat + e.bytes + 1;
	add(e.hashat, std::min(end, c.length - 1));
	if (end >= c.length) // the wrap-around entry goes on at the start
		add(-1, end - c.length);
	return {runs, nothing};
}
