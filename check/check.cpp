// SPDX-License-Identifier: ISC
// adagifer-check's count: every run is one of 65536 seeds, so it runs the
// picker's own draw, window and cut for each of them, then reads the file
// once and counts what each entry gets. What it keeps grows with the
// seeds, not the file.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "entry.h"
#include "offset.h"
#include "platform.h"
#include "scan.h"

// Warnings past this many of one kind are counted, not listed.
constexpr std::size_t listed = 10;

// The kinds of warning: the name each line carries, what the rest of a
// kind are called past the listed ones, and whether it sets status 1.
enum Kind {
	emptyfile,
	nohash,
	onehash,
	bothends,
	neitherend,
	pastreach,
	byteorder,
	percentfile,
	crlf,
	midline,
	noend,
	emptyentry,
	longentry,
	zerobyte,
	neverprinted,
	kinds
};
struct Kindinfo {
	const char *name, *rest;
	bool counts;
};
static const Kindinfo kindinfo[kinds] = {
	{"empty-file", "", true},
	{"no-hash", "", true},
	{"one-hash", "", false},
	{"both-ends", "", true},
	{"neither-end", "", true},
	{"past-reach", "", true},
	{"byte-order-mark", "", true},
	{"percent-file", "", true},
	{"crlf", "", false},
	{"mid-line-hash", "\"#\" inside a line", true},
	{"no-line-end", "entries without a line end", true},
	{"empty-entry", "empty entries", true},
	{"long-entry", "long entries", true},
	{"zero-byte", "entries with a zero byte", true},
	{"never-printed", "entries never printed", true},
};

// What one seed's run does: where it starts, the "#" its entry follows
// (-1 when its window has none) and how much it prints.
struct Run {
	std::int64_t offset, hash;
	std::size_t printed;
};

// Runs in the order of the "#" they print after.
static bool hashorder(const Run &a, const Run &b)
{
	return a.hash < b.hash;
}

// An entry with what the seeds make of it.
struct Counted {
	Entry e;
	int seeds = 0; // runs that print it
	int cut = 0;   // of those, the runs that print less than all of it
};

// One file being checked: its runs, what the scan has met so far, the
// tallies of the summary and the warnings kept to print.
struct File {
	const char *path = nullptr;
	int handle = -1;
	std::int64_t length = 0;
	std::vector<Run> byhash, byoffset; // the runs, by the "#" they print after, by offset
	std::vector<int> nothingupto;      // runs that print nothing, of byoffset[0, i)
	int nothing = 0;                   // runs that print nothing
	int nohash = 0;                    // of those, runs whose window holds no "#"
	std::size_t reached = 0;           // the "#" the runs print after
	std::size_t seen = 0;              // of those, the ones the scan met
	Layout layout;
	Entry head;               // the bytes before the first "#"
	Entry tail;               // the bytes after the last one
	Counted first, second;    // the first two entries
	Counted before, previous; // the last two entries taken
	std::int64_t entries = 0, never = 0, cutshort = 0;
	Counted shortest, longest, most, least;
	std::array<std::vector<std::string>, kinds> lines; // the warnings to print, by kind
	std::array<std::int64_t, kinds> counted{};         // all of them, by kind
	bool table = false;
};

static std::string plural(std::int64_t n, const char *one, const char *many)
{
	return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Counts a warning, and keeps the first few of each kind to print; the
// message is made only for those.
static void warn(File &f, Kind kind, std::int64_t line, const std::function<std::string()> &message)
{
	if (++f.counted[kind] > static_cast<std::int64_t>(listed))
		return;
	std::string text = f.path;
	if (line > 0)
		text.append(":").append(std::to_string(line));
	f.lines[kind].push_back(
	        text.append(": ").append(kindinfo[kind].name).append(": ").append(message()));
}

// A UTF-8 sequence's length at the start of s, or 0 where it is not one.
static std::size_t utf8(std::string_view s)
{
	auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
	std::size_t n = b(0) < 0xc2 ? 0 : b(0) < 0xe0 ? 2 : b(0) < 0xf0 ? 3 : b(0) < 0xf5 ? 4 : 0;
	if (n == 0 || s.size() < n)
		return 0;
	for (std::size_t i = 1; i < n; ++i)
		if ((b(i) & 0xc0) != 0x80)
			return 0;
	// Overlong forms, surrogates and code points past U+10FFFF.
	if ((n == 3 && b(0) == 0xe0 && b(1) < 0xa0) || (n == 3 && b(0) == 0xed && b(1) >= 0xa0) ||
	    (n == 4 && b(0) == 0xf0 && b(1) < 0x90) || (n == 4 && b(0) == 0xf4 && b(1) >= 0x90))
		return 0;
	return n;
}

// The entry's first words, for a warning: control bytes as spaces, spaces
// run together, bytes that are not UTF-8 as \xNN, in quotes.
static std::string words(const Entry &e)
{
	std::string out;
	std::string_view s = e.start;
	while (!s.empty()) {
		auto c = static_cast<unsigned char>(s[0]);
		std::size_t n = c < 0x80 ? 1 : utf8(s);
		if (c < 0x20 || c == 0x7f) {
			if (!out.empty() && out.back() != ' ')
				out += ' ';
		} else if (n > 0) {
			out += s.substr(0, n);
		} else {
			char hex[5];
			std::snprintf(hex, sizeof hex, "\\x%02X", c);
			out += hex;
			n = 1;
		}
		s.remove_prefix(n);
	}
	while (!out.empty() && out.back() == ' ')
		out.pop_back();
	return "\"" + out + (e.bytes > static_cast<std::int64_t>(startsize) ? "...\"" : "\"");
}

// The entry as a warning names it.
static std::string named(const Entry &e)
{
	return "the entry at line " + std::to_string(e.line) + " " + words(e);
}

// A count of runs as odds: "1 in N (P%)", or "never".
static std::string odds(int count)
{
	char text[64];
	if (count == 0)
		return "never";
	double n = static_cast<double>(seeds) / count;
	std::snprintf(text, sizeof text, "1 in %.*f (%.3f%%)", n < 100 ? 1 : 0, n,
	              100.0 * count / seeds);
	return text;
}

static std::string percent(std::int64_t count)
{
	char text[32];
	std::snprintf(text, sizeof text, "%.1f%%", 100.0 * static_cast<double>(count) / seeds);
	return text;
}

// Runs every seed as the picker runs it; what went wrong, or "".
static std::string runseeds(File &f)
{
	window buffer;
	for (int s = 0; s < seeds; ++s) {
		seed(static_cast<std::uint16_t>(s));
		std::int64_t offset = drawoffset(f.length);
		if (fillwindow(f.handle, offset, buffer) < 0)
			return "cannot read at byte " + std::to_string(offset) + ": " +
			       std::strerror(errno);
		cut entry = cutentry(buffer);
		Run r{offset, -1, entry.outstring.size()};
		if (entry.hash >= 0)
			r.hash = (offset + entry.hash) % f.length;
		f.nothing += entry.outstring.empty() ? 1 : 0;
		f.nohash += r.hash < 0 ? 1 : 0;
		f.byhash.push_back(r);
	}
	f.byoffset = f.byhash;
	std::sort(f.byhash.begin(), f.byhash.end(), hashorder);
	for (std::size_t i = 0; i < f.byhash.size(); ++i)
		f.reached += f.byhash[i].hash >= 0 &&
		             (i == 0 || f.byhash[i - 1].hash != f.byhash[i].hash);
	std::sort(f.byoffset.begin(), f.byoffset.end(),
	          [](const Run &a, const Run &b) { return a.offset < b.offset; });
	f.nothingupto.push_back(0);
	for (const Run &r : f.byoffset)
		f.nothingupto.push_back(f.nothingupto.back() + (r.printed == 0 ? 1 : 0));
	return "";
}

// The runs that print the entry, and those that print it cut short.
static Counted counted(File &f, const Entry &e)
{
	Counted c{e};
	auto [from, to] = std::equal_range(f.byhash.begin(), f.byhash.end(), Run{0, e.hash, 0}, hashorder);
	c.seeds = static_cast<int>(to - from);
	c.cut = static_cast<int>(std::count_if(from, to, [&](const Run &r) {
		return static_cast<std::int64_t>(r.printed) < e.bytes;
	}));
	return c;
}

// The runs that start in the entry or on the "#" after it, and of those
// the ones that print nothing.
static std::pair<int, int> landing(const File &f, const Entry &e)
{
	auto upto = [&](std::int64_t offset) {
		auto at =
		        std::upper_bound(f.byoffset.begin(), f.byoffset.end(), offset,
		                         [](std::int64_t o, const Run &r) { return o < r.offset; });
		return static_cast<std::size_t>(at - f.byoffset.begin());
	};
	std::int64_t from = e.hash, to = e.hash + e.bytes + 1;
	std::size_t a = upto(from), b = upto(std::min(to, f.length - 1));
	int runs = static_cast<int>(b - a), nothing = f.nothingupto[b] - f.nothingupto[a];
	if (to >= f.length) { // the wrap-around entry goes on at the start
		std::size_t c = upto(to - f.length);
		runs += static_cast<int>(c);
		nothing += f.nothingupto[c];
	}
	return {runs, nothing};
}

// Names e when, with a neighbour, it is too long for the window and the
// longer of the two, with what it does to the runs: those it cuts, those
// that print nothing, and the entry after it, which comes up more often.
static void judge(File &f, const Counted &before, const Counted &e, const Counted &after)
{
	auto toolong = [](const Counted &x, const Counted &y) {
		return x.e.bytes + 1 + y.e.bytes > static_cast<std::int64_t>(windowsize) - 1;
	};
	if (!(toolong(before, e) && e.e.bytes > before.e.bytes) &&
	    !(toolong(e, after) && e.e.bytes >= after.e.bytes))
		return;
	auto [runs, nothing] = landing(f, e.e);
	std::string message = named(e.e) + " is " + plural(e.e.bytes, "byte", "bytes") +
	                      ": with a neighbour, more than the 4095 a run shows whole; ";
	if (e.seeds == 0)
		message += "no run prints it";
	else if (e.cut == e.seeds)
		message += "it is always printed cut short (all " + plural(e.seeds, "run", "runs") +
		           ")";
	else
		message += std::to_string(e.cut) + " of the " + plural(e.seeds, "run", "runs") +
		           " that print it print it cut short";
	if (nothing > 0)
		message += "; " + percent(nothing) +
		           " of all runs land in it too far from the next \"#\" "
		           "and print nothing";
	if (runs > 0 && after.seeds > 0) {
		message += "; the entry after it, at line " + std::to_string(after.e.line) +
		           ", is printed " + odds(after.seeds);
		if (after.cut > 0)
			message += ", cut short in " + std::to_string(after.cut) + " of those runs";
	}
	warn(f, longentry, e.e.line,
	     [&] { return message + ": shorten it, or split it with \"#\""; });
}

// The warnings of one entry, and the tallies of the summary.
static void tally(File &f, const Counted &c, bool wraparound)
{
	const Entry &e = c.e;
	++f.entries;
	bool bothended = f.head.bytes == 0 && wraparound && e.bytes == 0;
	if (f.table) {
		std::string text = e.start;
		std::replace_if(
		        text.begin(), text.end(),
		        [](char x) { return static_cast<unsigned char>(x) < 0x20 || x == 0x7f; },
		        ' ');
		std::printf("%lld\t%lld\t%d\t%d\t%.6f\t%s\n", static_cast<long long>(e.hash),
		            static_cast<long long>(e.bytes), c.seeds, c.cut,
		            static_cast<double>(c.seeds) / seeds, text.c_str());
	}
	if (f.entries == 1 || e.bytes < f.shortest.e.bytes)
		f.shortest = c;
	if (f.entries == 1 || e.bytes > f.longest.e.bytes)
		f.longest = c;
	if (e.bytes > 0 && (f.most.e.bytes == 0 || c.seeds > f.most.seeds))
		f.most = c;
	if (e.bytes > 0 && (f.least.e.bytes == 0 || c.seeds < f.least.seeds))
		f.least = c;
	f.never += c.seeds == 0 ? 1 : 0;
	f.cutshort += c.cut > 0 ? 1 : 0;

	if (e.midline)
		warn(f, midline, e.line, [&] {
			return "a \"#\" inside a line starts " + named(e) +
			       ": it splits the entry before it there (a \"#\" cannot be part of "
			       "an entry's text)";
		});
	if (e.bytes == 0 && !bothended && f.layout.hashes > 1)
		warn(f, emptyentry, e.line,
		     [&] { return "an empty entry: the runs that print it print nothing"; });
	else if (e.bytes > 0 && e.last != '\n' && e.zero < 0)
		warn(f, noend, e.line, [&] {
			return named(e) + " does not end with a line end: the prompt follows it "
			                  "on the same line";
		});
	if (e.zero >= 0) {
		std::int64_t kept = (e.zero - e.hash - 1 + f.length) % f.length;
		warn(f, zerobyte, e.zeroline, [&] {
			return "a zero byte: " + named(e) + " prints at most " +
			       std::to_string(kept) + " of its " +
			       plural(e.bytes, "byte", "bytes") +
			       ", and runs landing after the zero print nothing in place of the "
			       "entry that follows";
		});
	}
	if (c.seeds == 0 && !bothended)
		warn(f, neverprinted, e.line,
		     [&] { return named(e) + " is never printed: no run lands before it"; });
}

// Takes the scan's entries in file order and tallies each one behind, so
// that the last, which goes on into the bytes before the first "#", is
// tallied whole at the end.
static void take(File &f, const Entry &e)
{
	if (e.hash < 0) {
		f.head = e;
		return;
	}
	if (e.toend) {
		f.tail = e;
		return;
	}
	Counted c = counted(f, e);
	f.seen += c.seeds > 0 ? 1 : 0;
	if (f.layout.hashes == 1)
		f.first = c;
	else
		tally(f, f.previous, false);
	if (f.layout.hashes == 2)
		f.second = c;
	// Each entry is judged once both its neighbours are known; the first
	// waits for the wrap-around entry, before it on the ring.
	if (f.layout.hashes > 2)
		judge(f, f.before, f.previous, c);
	f.before = f.previous;
	f.previous = c;
}

// The wrap-around entry, and the warnings of the file as a whole.
static void finish(File &f)
{
	const Layout &l = f.layout;
	if (f.length == 0)
		return warn(f, emptyfile, 0,
		            [&] { return "the file is empty: every run prints nothing"; });
	if (l.hashes == 0)
		warn(f, nohash, 0, [&] { return "no \"#\": every run prints nothing"; });
	if (l.percents > 0 && l.hashes <= 1)
		warn(f, percentfile, 0, [&] {
			return "this looks like a file of entries separated by lines holding only "
			       "\"%\" (" +
			       plural(l.percents, "such line", "such lines") +
			       "): adagifer-check --fix --from-percent FILE writes it with \"#\"";
		});
	if (l.bom)
		warn(f, byteorder, 1, [&] {
			return "a UTF-8 byte order mark begins the file: its three bytes belong to "
			       "the wrap-around entry and are printed with it; adagifer-check --fix "
			       "removes it";
		});
	if (l.crlf * 2 > l.lf)
		warn(f, crlf, 0, [&] {
			return std::to_string(l.crlf) + " of " +
			       plural(l.lf, "line end is", "line ends are") +
			       " CR LF: they are printed as they stand, and on DOS and Windows "
			       "each arrives as CR CR LF; tr -d '\\r' removes them";
		});
	if (f.length - 1 > reach)
		warn(f, pastreach, 0, [&] {
			return "longer than " + std::to_string(reach + 1) +
			       " bytes: no run starts past that byte, so the file's tail is never "
			       "reached";
		});
	if (l.hashes == 0)
		return;

	// The last entry goes on into the bytes before the first "#".
	bool begins = f.head.bytes == 0, ends = f.tail.bytes == 0;
	Entry w = f.tail;
	w.bytes += f.head.bytes;
	w.start = (w.start + f.head.start).substr(0, startsize);
	if (w.zero < 0 && f.head.zero >= 0) {
		w.zero = f.head.zero;
		w.zeroline = f.head.zeroline;
	}
	if (f.head.bytes > 0)
		w.last = f.head.last;
	Counted wrap = counted(f, w);
	f.seen += wrap.seeds > 0 ? 1 : 0;
	if (l.hashes == 1) {
		warn(f, onehash, w.line,
		     [&] { return "a single \"#\": every run prints the one entry it opens"; });
	} else {
		if (l.hashes > 2)
			judge(f, f.before, f.previous, wrap);
		judge(f, f.previous, wrap, f.first);
		judge(f, wrap, f.first, l.hashes > 2 ? f.second : wrap);
		tally(f, f.previous, false);
		if (begins && ends)
			warn(f, bothends, 0, [&] {
				return "begins and ends with \"#\": the wrap-around entry between "
				       "the last \"#\" "
				       "and the first is empty, so the runs that land in the last "
				       "entry, " +
				       percent(wrap.seeds) +
				       " of all runs, print nothing; remove the last \"#\"";
			});
		else if (!begins && !ends)
			warn(f, neitherend, 0, [&] {
				return "neither begins nor ends with \"#\": the last entry and the "
				       "first are joined "
				       "into one wrap-around entry; begin the file with \"#\"";
			});
	}
	tally(f, wrap, true);
	if (!slips(l)) {
		f.lines[midline].clear();
		f.counted[midline] = 0;
	}
}

// Size, entries, what the runs print, and the extremes.
static void summary(const File &f)
{
	std::printf("%s: %s, %s", f.path, plural(f.length, "byte", "bytes").c_str(),
	            plural(f.entries, "entry", "entries").c_str());
	if (f.entries > 0)
		std::printf(" of %lld to %lld bytes", static_cast<long long>(f.shortest.e.bytes),
		            static_cast<long long>(f.longest.e.bytes));
	std::printf("\n  runs that print nothing: %d of %d", f.length > 0 ? f.nothing : seeds,
	            seeds);
	if (f.nohash > 0)
		std::printf(" (%d of them find no \"#\" in their window)", f.nohash);
	std::printf("\n");
	if (f.entries == 0)
		return;
	std::printf("  entries never printed: %lld\n", static_cast<long long>(f.never));
	std::printf("  entries printed cut short: %lld\n", static_cast<long long>(f.cutshort));
	if (f.most.e.bytes == 0)
		return;
	std::printf("  most often printed: %s: %s\n", named(f.most.e).c_str(),
	            odds(f.most.seeds).c_str());
	std::printf("  least often printed: %s: %s\n", named(f.least.e).c_str(),
	            odds(f.least.seeds).c_str());
}

int check(const char *path, bool table, bool quiet)
{
	File f;
	f.path = path;
	f.table = table;
	auto failed = [&](const std::string &why) {
		std::fprintf(stderr, "adagifer-check: %s: %s\n", path, why.c_str());
		if (f.handle >= 0)
			closefile(f.handle);
		return 2;
	};
	f.handle = openfile(path);
	if (f.handle < 0)
		return failed(std::strerror(errno));
	f.length = filesize(f.handle);
	if (f.length < 0)
		return failed("not a regular file");
	// A stated length of 0 is an empty file, whatever reading it would give.
	if (f.length > 0) {
		std::string why = runseeds(f);
		if (!why.empty())
			return failed(why);
	}
	if (table)
		std::printf("hash\tbytes\tseeds\tcut\tshare\ttext\n");
	std::string why = scan(f.handle, f.length, f.layout, [&](const Entry &e) { take(f, e); });
	if (!why.empty())
		return failed(why);
	finish(f);
	// Every "#" a run printed after must be one the scan met, in a file of
	// the length it had at the start.
	if (f.seen != f.reached || filesize(f.handle) != f.length)
		return failed("it changed while being checked");
	closefile(f.handle);

	if (table)
		std::printf("(no #)\t0\t%d\t0\t%.6f\t\n", f.nohash,
		            static_cast<double>(f.nohash) / seeds);
	else if (!quiet)
		summary(f);
	int status = 0;
	for (std::size_t k = 0; k < kinds; ++k) {
		if (f.counted[k] > 0 && kindinfo[k].counts)
			status = 1;
		if (table)
			continue;
		for (const std::string &line : f.lines[k])
			std::printf("%s\n", line.c_str());
		if (f.counted[k] > static_cast<std::int64_t>(listed))
			std::printf("%s: %s: and %lld more %s\n", path, kindinfo[k].name,
			            static_cast<long long>(f.counted[k] -
			                                   static_cast<std::int64_t>(listed)),
			            kindinfo[k].rest);
	}
	return status;
}
